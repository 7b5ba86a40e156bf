// DOS names on the drive: canonical paths, 8.3 names and patterns, the host paths
// behind them (never outside the drive), and directory listings.
#include "pc/dos/drive.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <set>
#include <utility>

namespace pc::dos {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upper(c);
    return r;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_wildcard(char c) { return c == '*' || c == '?'; }

bool refused_char(unsigned char c) {
    return c < 0x20 || std::string_view("\"+,/:;<=>[]|\\").find(char(c)) != std::string_view::npos;
}

std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// DOS keeps names as 8 + 3 space-padded bytes, so anything past that is dropped
// and trailing spaces are padding, not part of the name.
std::string_view cut(std::string_view s, size_t max) {
    s = s.substr(0, std::min(s.size(), max));
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// One path part in its 8.3 form, upper case. Not for "." and "..".
int cut_part(std::string_view part, bool wildcards, std::string& out) {
    for (char c : part) {
        if (refused_char(c) || (is_wildcard(c) && !wildcards)) return err_path_not_found;
    }
    size_t dot = part.find('.');
    std::string_view name = cut(part.substr(0, dot), 8);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
    if (ext.find('.') != std::string_view::npos) return err_path_not_found;
    ext = cut(ext, 3);
    if (name.empty()) return err_path_not_found;
    // A blank inside a name is no 8.3 name (DOS would find no file by it).
    if (name.find(' ') != std::string_view::npos || ext.find(' ') != std::string_view::npos) return err_path_not_found;
    out = upper(name);
    if (!ext.empty()) out += "." + upper(ext);
    return err_none;
}

// A host name DOS can see: one that is already its own 8.3 form.
bool visible_host_name(std::string_view name) {
    if (name == "." || name == "..") return false;
    std::string cut_name;
    return cut_part(name, false, cut_name) == err_none && cut_name == upper(name);
}

bool same_dos_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

int errno_to_dos(int e, int missing) {
    if (e == EACCES || e == EPERM) return err_access_denied;
    return missing;
}

// The visible host names in `dir`, sorted so that when two differ only by case
// the same one always wins.
int read_dir(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = opendir(dir.c_str());
    if (!d) return errno_to_dos(errno, err_path_not_found);
    while (dirent* e = readdir(d)) {
        if (visible_host_name(e->d_name)) names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return err_none;
}

using fcb_name = std::array<char, 11>;

// The blank-padded 8 + 3 form DOS matches against. In a pattern '*' fills the
// rest of its field with '?'.
fcb_name to_fcb(std::string_view name) {
    fcb_name f;
    f.fill(' ');
    if (name == "." || name == "..") {
        std::copy(name.begin(), name.end(), f.begin());
        return f;
    }
    auto fill = [&](std::string_view s, size_t at, size_t width) {
        for (size_t i = 0; i < width && i < s.size(); ++i) {
            if (s[i] == '*') {
                std::fill(f.begin() + at + i, f.begin() + at + width, '?');
                return;
            }
            f[at + i] = upper(s[i]);
        }
    };
    size_t dot = name.find('.');
    fill(name.substr(0, dot), 0, 8);
    if (dot != std::string_view::npos) fill(name.substr(dot + 1), 8, 3);
    return f;
}

// '?' also matches the padding, so "FILE?.TXT" finds FILE.TXT as DOS does.
bool matches(const fcb_name& pattern, const fcb_name& name) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    }
    return true;
}

// A bare prefix test would let "/x/c2" pass for the root "/x/c".
bool inside(const std::string& root, const std::string& host) {
    if (root == "/") return true;
    return host.compare(0, root.size(), root) == 0 &&
           (host.size() == root.size() || host[root.size()] == '/');
}

// A link is followed only when it resolves inside the drive. `st` is what lstat
// found at `host`; it becomes what stat finds there (false: nothing is there).
int follow_link(const std::string& root, std::string& host, struct stat& st, bool& there) {
    there = true;
    if (!S_ISLNK(st.st_mode)) return err_none;
    // A dangling link is refused too: creating a file through it would land
    // wherever it points.
    char* real = realpath(host.c_str(), nullptr);
    if (!real) return err_access_denied;
    std::string resolved = real;
    std::free(real);
    if (!inside(root, resolved)) return err_access_denied;
    host = std::move(resolved);
    there = ::stat(host.c_str(), &st) == 0;
    return err_none;
}

int follow_link(const std::string& root, std::string& host) {
    struct stat st;
    bool there;
    if (::lstat(host.c_str(), &st) != 0) return err_none;
    return follow_link(root, host, st, there);
}

}  // namespace

drive::drive(std::string host_root, bool write_protect)
    : root_(std::move(host_root)), write_protected_(write_protect) {
    // The host's limit on file size would kill the process on the write that
    // passes it; ignored, that write fails with EFBIG, which is a full disk to DOS.
    std::signal(SIGXFSZ, SIG_IGN);
    // Resolved once so that links inside the drive can be compared against it.
    if (char* real = realpath(root_.c_str(), nullptr)) {
        root_ = real;
        std::free(real);
    }
}

int drive::canonical(std::string_view dos_path, std::string_view cwd, std::string& out,
                     bool wildcards) const {
    if (dos_path.size() >= 2 && dos_path[1] == ':') {
        if (upper(dos_path[0]) != 'C') return err_invalid_drive;
        dos_path.remove_prefix(2);
    } else if (dos_path.empty()) {
        return err_path_not_found;
    }
    // An empty part between two separators ("C:\DATA\\X.TXT") names nothing:
    // DOS finds no path there.
    for (size_t i = 1; i < dos_path.size(); ++i)
        if (is_separator(dos_path[i - 1]) && is_separator(dos_path[i])) return err_path_not_found;
    std::vector<std::string> parts;
    if (dos_path.empty() || !is_separator(dos_path[0])) {
        for (std::string_view p : split(cwd)) parts.emplace_back(p);
    }
    std::vector<std::string_view> in = split(dos_path);
    for (size_t i = 0; i < in.size(); ++i) {
        std::string_view p = in[i];
        if (p == ".") continue;
        if (p == "..") {
            if (parts.empty()) return err_path_not_found;
            parts.pop_back();
            continue;
        }
        std::string part;
        // Only the last part may be a pattern; DOS never searches directories.
        if (int err = cut_part(p, wildcards && i + 1 == in.size(), part)) return err;
        parts.push_back(std::move(part));
    }
    out = "\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '\\';
        out += parts[i];
    }
    if (out.rfind('\\') > max_directory_path) return err_path_not_found;
    return err_none;
}

int drive::host_path(std::string_view canonical, bool must_exist, std::string& out, struct stat* found) const {
    std::vector<std::string_view> parts = split(canonical);
    std::string host = root_;
    // What is at `host` (stat's view, links followed), when something is: one look
    // at each part tells what it is, since a file is opened at every record.
    struct stat st {};
    bool there = parts.empty() && ::stat(host.c_str(), &st) == 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        // The name in upper case, when the host has it, is the one the listing would
        // give: of the names that differ only by case it sorts first. Only when it is
        // missing is the directory read (a name in other letters, or none).
        std::string exact = host + "/" + std::string(parts[i]);
        bool looked;
        if (parts[i] == upper(parts[i]) && visible_host_name(parts[i]) && ::lstat(exact.c_str(), &st) == 0) {
            host = std::move(exact);
            looked = true;
        } else {
            std::vector<std::string> names;
            if (int err = read_dir(host, names)) return err;
            auto name = std::find_if(names.begin(), names.end(),
                                     [&](const std::string& n) { return same_dos_name(n, parts[i]); });
            if (name == names.end()) {
                if (!last) return err_path_not_found;
                if (must_exist) return err_file_not_found;
                out = host + "/" + upper(parts[i]);
                if (found) *found = {};  // st_mode 0
                return err_none;
            }
            host += "/" + *name;
            looked = ::lstat(host.c_str(), &st) == 0;  // false: gone since it was listed
        }
        there = false;
        if (looked)
            if (int err = follow_link(root_, host, st, there)) return err;
        // DOS sees only plain files and directories: a FIFO, socket or device by a
        // program's name is not there, and nothing may be created in its place.
        if (there && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            if (!last) return err_path_not_found;
            return must_exist ? err_file_not_found : err_access_denied;
        }
    }
    if (found) {
        struct stat nothing {};
        *found = there ? st : nothing;
    }
    out = std::move(host);
    return err_none;
}

bool drive::holds_other_than_file(std::string_view path) const {
    size_t cut = path.rfind('\\');
    if (cut == std::string_view::npos) return false;
    std::string dir;
    std::vector<std::string> names;
    if (host_path(path.substr(0, cut), true, dir) || read_dir(dir, names)) return false;
    std::string_view name = path.substr(cut + 1);
    for (const std::string& n : names) {
        struct stat st;
        if (same_dos_name(n, name) && ::stat((dir + "/" + n).c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
            !S_ISDIR(st.st_mode))
            return true;
    }
    return false;
}

int drive::list(std::string_view canonical_dir, std::string_view pattern,
                std::vector<dir_entry>& out) const {
    out.clear();
    std::string dir;
    int err = host_path(canonical_dir, true, dir);
    if (err) return err == err_file_not_found ? err_path_not_found : err;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return err_path_not_found;
    std::vector<std::string> names;
    if ((err = read_dir(dir, names))) return err;

    fcb_name want = to_fcb(pattern);
    auto add = [&](std::string name, const struct stat& s) {
        if (!matches(want, to_fcb(name))) return;
        dir_entry e;
        e.name = std::move(name);
        if (S_ISDIR(s.st_mode)) {
            e.attributes = attr_directory;
        } else {
            e.attributes = attr_archive;
            if (!(s.st_mode & S_IWUSR)) e.attributes |= attr_read_only;
            e.size = uint32_t(std::min<uint64_t>(uint64_t(s.st_size), UINT32_MAX));
        }
        to_dos_time(s.st_mtime, e.dos_date, e.dos_time);
        out.push_back(std::move(e));
    };

    std::vector<std::string_view> parts = split(canonical_dir);
    if (!parts.empty()) {
        add(".", st);
        std::string parent_dos = "\\";
        for (size_t i = 0; i + 1 < parts.size(); ++i) parent_dos += std::string(parts[i]) + "\\";
        std::string parent;
        struct stat pst;
        if (host_path(parent_dos, true, parent) == err_none && stat(parent.c_str(), &pst) == 0) add("..", pst);
    }
    size_t dots = out.size();

    std::set<std::string> seen;  // host names differing only by case are one DOS name
    for (const std::string& n : names) {
        std::string dos_name = upper(n);
        if (!seen.insert(dos_name).second) continue;
        std::string host = dir + "/" + n;
        struct stat s;
        if (follow_link(root_, host) != err_none || stat(host.c_str(), &s) != 0) continue;
        if (!S_ISDIR(s.st_mode) && !S_ISREG(s.st_mode)) continue;
        add(std::move(dos_name), s);
    }
    std::sort(out.begin() + dots, out.end(),
              [](const dir_entry& a, const dir_entry& b) { return a.name < b.name; });
    return err_none;
}

uint64_t drive::free_bytes() const {
    struct statvfs vfs;
    if (statvfs(root_.c_str(), &vfs) != 0) return 0;
    return uint64_t(vfs.f_bavail) * vfs.f_frsize;
}

void to_dos_time(int64_t unix_seconds, uint16_t& dos_date, uint16_t& dos_time) {
    time_t t = time_t(unix_seconds);
    tm lt{};
    // DOS dates run from 1980 to 2107; clamp rather than wrap.
    if (!localtime_r(&t, &lt) || lt.tm_year < 80) {
        lt = tm{};
        lt.tm_year = 80;
        lt.tm_mday = 1;
    } else if (lt.tm_year > 207) {
        lt = tm{};
        lt.tm_year = 207;
        lt.tm_mon = 11;
        lt.tm_mday = 31;
        lt.tm_hour = 23;
        lt.tm_min = 59;
        lt.tm_sec = 58;
    }
    dos_date = uint16_t(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    dos_time = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

}  // namespace pc::dos
