#pragma once
// Drive C: is a host directory, and this class makes every host call that reaches
// it. Each operation takes a DOS path, resolves it inside the drive's directory and
// acts on it in one step, so nothing can leave the drive: ".." stops at the root,
// absolute host paths are just DOS names, and a symbolic link that leads outside the
// drive's directory is refused. A write-protected drive refuses every change with
// err_write_protect, which the kernel turns into its critical error.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/dos/dos_errors.h"

struct stat;

namespace pc::dos {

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

// How a file is opened, as INT 21h 3Dh's AL has it.
enum class file_access : uint8_t { read = 0, write = 1, both = 2 };
enum class seek_from : uint8_t { start, current, end };

struct drive_peer;  // the drive's tests, which look at its host paths

class drive {
public:
    // An open file of the drive: only the drive reads, writes, moves or closes it.
    class file {
    public:
        file() = default;
        file(file&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
        file& operator=(file&& other) noexcept;
        file(const file&) = delete;
        file& operator=(const file&) = delete;
        ~file();  // closes what is still open, as a last resort
        bool is_open() const { return fd_ >= 0; }

    private:
        friend class drive;
        int fd_ = -1;
    };

    // `host_root` is an existing directory.
    explicit drive(std::string host_root, bool write_protect = false);
    const std::string& host_root() const { return root_; }

    // Called just before each host call that goes to the disk (`write` for one
    // that changes it), so the PC's disk access, with its latency, happens then.
    void on_disk_access(std::function<void(bool write)> hook) { disk_access_ = std::move(hook); }
    // How many changes the PC has made to the drive: a host face that watches a file
    // looks again only when this has moved (it moves just before each change).
    uint64_t changes() const { return changes_; }
    // The machine's clock (local time as if it were UTC). With it, what DOS
    // writes is stamped with the machine's time, not the host's: the host file's
    // modification time keeps it, so listings and file dates report it.
    void on_clock(std::function<int64_t()> local_now) { clock_ = std::move(local_now); }

    // The canonical form of a DOS path: upper case, "\" separators, starting with
    // "\", no "." or ".." parts, each part cut to 8.3 as DOS cuts it. A relative
    // path is taken from `cwd` (canonical). A "C:" prefix is accepted, other drive
    // letters give err_invalid_drive. Characters DOS refuses in names (" * + , / : ;
    // < = > ? [ ] | and control characters; wildcards only when `wildcards`) give
    // err_path_not_found. ".." above the root gives err_path_not_found, and so does
    // an empty part between two separators ("\DATA\\X.TXT"); one separator at
    // the end is taken as none.
    // Every operation below takes a canonical path.
    // A directory's canonical path holds at most max_directory_path characters,
    // as DOS keeps it: a path through a longer one gives err_path_not_found, and
    // no longer one is made or becomes the current directory. A blank inside a
    // name part is refused too; trailing blanks are padding.
    int canonical(std::string_view dos_path, std::string_view cwd, std::string& out,
                  bool wildcards = false) const;
    static constexpr size_t max_directory_path = 64;

    // What is there. A name is matched case-insensitively against the host
    // directory's entries whose names are valid 8.3 names. A missing directory on
    // the way gives err_path_not_found, a missing last part err_file_not_found, and
    // a symbolic link resolving outside the drive's directory err_access_denied.
    bool exists(std::string_view path) const;
    bool is_directory(std::string_view path) const;
    // Directory or archive, and read-only when the host file cannot be written.
    int attributes(std::string_view path, uint8_t& out) const;
    // The entries of a directory whose names match an 8.3 pattern with * and ? as
    // DOS matches them ("*.*" matches all, "*" matches names without extension),
    // sorted by name. Host entries that are no 8.3 names, and links leading outside,
    // are not listed. "." and ".." appear in subdirectories, as on DOS.
    int list(std::string_view dir, std::string_view pattern, std::vector<dir_entry>& out) const;
    uint64_t free_bytes() const;
    // Up to `max` bytes from the start of a file (a program file's stub).
    int read_start(std::string_view path, size_t max, std::string& out) const;
    // Up to `max` bytes from `offset` of a file, and its length: a look from the
    // host's side (a host face reading a log), which is no disk access of the PC.
    int read_at(std::string_view path, uint64_t offset, size_t max, std::string& out, uint64_t& length) const;

    // Files. A directory cannot be opened (err_access_denied); opening a read-only
    // file for writing is refused as write-protected. Create makes a new file or
    // empties the one that is there, unless that one is read-only.
    int open(std::string_view path, file_access access, file& out);
    int create(std::string_view path, uint8_t attributes, file& out);
    int read(file& f, uint8_t* data, uint16_t count, uint16_t& done);
    int write(file& f, const uint8_t* data, uint16_t count, uint16_t& done);
    // Cuts the file where its pointer stands.
    int truncate(file& f);
    int seek(file& f, int32_t offset, seek_from from, int64_t& position);
    // When the file was last changed, packed as DOS keeps it.
    void modified(const file& f, uint16_t& dos_date, uint16_t& dos_time) const;
    int close(file& f);
    // A file opened but never handed out: closing it writes nothing to the disk.
    void close_unused(file& f);

    // Changes to names and directories. A directory or read-only file cannot be
    // removed, a rename never replaces a file, and the directory `cwd` stands in
    // (or one it lies in) cannot be removed.
    int remove(std::string_view path);
    int rename(std::string_view from, std::string_view to);
    int make_directory(std::string_view path);
    int remove_directory(std::string_view path, std::string_view cwd);
    int set_attributes(std::string_view path, uint8_t attributes);

    // The PC's own set-up before DOS runs: what the drive lacks is created, what
    // it holds is never overwritten (err_none either way). These are not DOS's
    // writes: write protection and the disk access do not apply.
    int provide_directory(std::string_view path);
    int provide_file(std::string_view path, std::string_view contents);
    // The host holds something by this name that is neither a plain file nor a
    // directory (a FIFO, socket or device): DOS can neither read it nor write it.
    bool holds_other_than_file(std::string_view path) const;

private:
    friend struct drive_peer;
    // The host path of a canonical DOS path; a missing last part is allowed when
    // !must_exist (it is then spelt in upper case). Errors as for the queries.
    // `found`, when given, gets what stat says is there (st_mode 0: nothing).
    int host_path(std::string_view path, bool must_exist, std::string& out, struct stat* found = nullptr) const;
    void disk_access(bool write) const {
        if (write) ++changes_;
        if (disk_access_) disk_access_(write);
    }
    // The machine's time on a file just written, or a directory just made.
    void stamp(int fd) const;
    void stamp(const std::string& host) const;

    std::string root_;
    bool write_protected_ = false;
    std::function<void(bool write)> disk_access_;
    std::function<int64_t()> clock_;
    mutable uint64_t changes_ = 0;
};

// Packs a host time into DOS's date and time words (local time).
void to_dos_time(int64_t unix_seconds, uint16_t& dos_date, uint16_t& dos_time);

}  // namespace pc::dos
