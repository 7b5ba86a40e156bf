#!/bin/sh
# No library uses a symbol that only a library it does not stand on defines: read
# from the static libraries' symbol tables, each library's undefined symbols are
# defined in itself or in the libraries below it, or in no library of ours at all
# (the C++ runtime, libc, SDL and the like). A bare declaration of a function
# above, called from below, compiles; this is where it is caught.
#
#   layer_symbols.sh NM MANIFEST
#
# MANIFEST has one library a line: its name, its archive, the libraries below it.
set -eu
nm_tool=$1
manifest=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The symbols of each library: what it leaves undefined, what it defines (weak
# definitions, the inline functions and templates every user carries, included),
# and what it defines strongly (its own functions and data).
while read -r name archive below; do
    "$nm_tool" -g -P "$archive" | awk -v out="$work/$name" '
        NF < 2 || $1 ~ /:$/ { next }
        $2 == "U" { print $1 > (out ".undefined"); next }
        $2 ~ /^[ABCDGIRSTVWiu]$/ { print $1 > (out ".defined") }
        $2 ~ /^[ABCDGRST]$/ { print $1 > (out ".strong") }'
    for kind in undefined defined strong; do
        touch "$work/$name.$kind"
        sort -u -o "$work/$name.$kind" "$work/$name.$kind"
    done
    echo "$name $below" >>"$work/below"
done <"$manifest"

demangle() { if command -v c++filt >/dev/null 2>&1; then c++filt; else cat; fi; }

found=0
while read -r name below; do
    # What it and the libraries below it define.
    for b in $name $below; do cat "$work/$b.defined"; done | sort -u >"$work/provided"
    comm -23 "$work/$name.undefined" "$work/provided" >"$work/missing"
    while read -r other _; do
        case " $name $below " in *" $other "*) continue ;; esac
        comm -12 "$work/missing" "$work/$other.strong" >"$work/wrong"
        [ -s "$work/wrong" ] || continue
        found=1
        while read -r symbol; do
            echo "$name uses $(echo "$symbol" | demangle), which only $other defines, and $name does not stand on $other"
        done <"$work/wrong"
    done <"$work/below"
done <"$work/below"
exit $found
