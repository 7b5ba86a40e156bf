#!/bin/sh
# `cmake --install` of this build into a prefix of its own, as `make install
# PREFIX=DIR` does: gwpc and gwups that run from there, both manual pages with
# every option their usage names, and the systemd user unit with ExecStart at the
# installed gwpc.
# Usage: install.sh BUILD_DIR WORK_DIR
set -u
build=$1 work=$2
prefix=$work/prefix
fail() { echo "install: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install failed"; }

for f in bin/gwpc bin/gwups share/man/man1/gwpc.1 share/man/man1/gwups.1 share/systemd/user/gridward.service; do
    [ -f "$prefix/$f" ] || fail "$f was not installed"
done
for f in gwpc gwups; do [ -x "$prefix/bin/$f" ] || fail "bin/$f is not executable"; done

export ASAN_OPTIONS=detect_leaks=0
"$prefix/bin/gwpc" --version | grep -q '^gwpc [0-9]' || fail "the installed gwpc does not run"
"$prefix/bin/gwpc" --help >"$work/gwpc.help" || fail "gwpc --help failed"
"$prefix/bin/gwups" --help >"$work/gwups.help" || fail "gwups --help failed"

# Every option a program's usage names is in its manual page (where the
# page writes - as \-).
for prog in gwpc gwups; do
    for opt in $(grep -o -- '--[a-z0-9][a-z0-9-]*' "$work/$prog.help" | sort -u); do
        page_form=$(printf '%s' "$opt" | sed 's/-/\\\\-/g')
        grep -q -- "$page_form" "$prefix/share/man/man1/$prog.1" || fail "$prog.1 does not describe $opt"
    done
done
# And the pages read without complaint.
if command -v man >/dev/null 2>&1; then
    for prog in gwpc gwups; do
        warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$prog.1" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "$prog.1: $warnings"
    done
fi

unit=$prefix/share/systemd/user/gridward.service
grep -q "^ExecStart=$prefix/bin/gwpc --frontend headless --time real$" "$unit" ||
    fail "the unit does not start the installed gwpc headless in real time: $(grep ExecStart "$unit")"
# The unit's command line boots a PC from the installed binary alone.
printf 'wait-prompt\nquit 0\n' >"$work/quit.gws"
"$prefix/bin/gwpc" --frontend headless --time real --drive "$work/C" --script "$work/quit.gws" </dev/null \
    >/dev/null 2>"$work/run.err" || fail "the unit's gwpc --frontend headless --time real did not boot: $(cat "$work/run.err")"
echo "install: gwpc, gwups, gwpc.1, gwups.1 and gridward.service in $prefix"
