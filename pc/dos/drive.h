#pragma once
// Drive C: is a host directory. DOS paths are resolved inside it and can never
// leave it: ".." stops at the root, absolute host paths are just DOS names, and a
// symbolic link that leads outside the drive's directory is refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dos {

// DOS error codes as INT 21h returns them in AX with carry set.
enum : int {
    err_none = 0,
    err_invalid_function = 1,
    err_file_not_found = 2,
    err_path_not_found = 3,
    err_too_many_open = 4,
    err_access_denied = 5,
    err_invalid_handle = 6,
    err_insufficient_memory = 8,
    err_invalid_block = 9,
    err_invalid_drive = 15,
    err_current_directory = 16,  // rmdir of the current directory
    err_no_more_files = 18,
};

// File attributes.
enum : uint8_t {
    attr_read_only = 0x01,
    attr_hidden = 0x02,
    attr_system = 0x04,
    attr_volume = 0x08,
    attr_directory = 0x10,
    attr_archive = 0x20,
};

struct dir_entry {
    std::string name;  // DOS 8.3 name in upper case, "NAME.EXT" or "NAME"
    uint8_t attributes = 0;
    uint32_t size = 0;
    uint16_t dos_time = 0, dos_date = 0;  // packed as DOS keeps them
};

class drive {
public:
    // `host_root` is an existing directory.
    explicit drive(std::string host_root);
    const std::string& host_root() const { return root_; }

    // The canonical form of a DOS path: upper case, "\" separators, starting with
    // "\", no "." or ".." parts, each part cut to 8.3 as DOS cuts it. A relative
    // path is taken from `cwd` (canonical). A "C:" prefix is accepted, other drive
    // letters give err_invalid_drive. Characters DOS refuses in names (" * + , / : ;
    // < = > ? [ ] | and control characters; wildcards only when `wildcards`) give
    // err_path_not_found. ".." above the root gives err_path_not_found.
    int canonical(std::string_view dos_path, std::string_view cwd, std::string& out,
                  bool wildcards = false) const;

    // The host path of a canonical DOS path. Each part is matched case-insensitively
    // against the host directory's entries whose names are valid 8.3 names; a
    // missing last part is allowed when !must_exist (it is then spelt in upper case).
    // A missing directory on the way gives err_path_not_found, a missing last part
    // err_file_not_found. Any part that is a symbolic link resolving outside the
    // drive's directory gives err_access_denied.
    int host_path(std::string_view canonical, bool must_exist, std::string& out) const;

    // The entries of a directory (canonical DOS path) whose names match an 8.3
    // pattern with * and ? as DOS matches them ("*.*" matches all, "*" matches names
    // without extension), sorted by name. Hidden host entries (invalid 8.3 names)
    // are not listed. "." and ".." appear in subdirectories, as on DOS.
    int list(std::string_view canonical_dir, std::string_view pattern, std::vector<dir_entry>& out) const;

    bool is_directory(std::string_view canonical) const;
    uint64_t free_bytes() const;

private:
    std::string root_;
};

// Packs a host time into DOS's date and time words (local time).
void to_dos_time(int64_t unix_seconds, uint16_t& dos_date, uint16_t& dos_time);

}  // namespace pc::dos
