// The drive's host calls on files and directories. Every one resolves its DOS path
// through host_path first, so none can reach outside the drive's directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/dos/drive.h"

namespace pc::dos {
namespace {

// Only the owner's write bit counts, as in the listing: mode 0644 is writable to DOS and 0444 is
// read-only, whatever the host would let this process do.
bool writable(const struct stat& st) { return st.st_mode & S_IWUSR; }

// Reads errno, so it has to run straight after the failed open_plain. ENOENT here means the name
// went away after host_path had found it.
int open_error() { return errno == ENOENT ? err_file_not_found : err_access_denied; }

// Opens a plain file and nothing else: a FIFO or device put in its place after the
// name was looked up would otherwise hold the PC in open() or read() for good.
int open_plain(const std::string& host, int flags, mode_t mode = 0) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, and O_NOCTTY keeps a
    // terminal from becoming the process's own.
    int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) return -1;
    struct stat st {};
    // The descriptor is asked, not the name, so what is checked is the very thing that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself; open_error then reports
        // err_access_denied.
        errno = EACCES;
        return -1;
    }
    // F_SETFL takes the status flags as given (the access mode and O_CREAT are
    // ignored), so this is the flags without O_NONBLOCK, with no F_GETFL first.
    ::fcntl(fd, F_SETFL, flags);
    return fd;
}

// What the host says when a file cannot grow: the disk is full, as DOS sees it.
bool disk_full(int e) { return e == ENOSPC || e == EFBIG || e == EDQUOT; }

}  // namespace

// The target's own descriptor is closed before it takes the other's, and the source is left at -1,
// so one object owns each descriptor. Without the self check a file moved onto itself would be
// closed and lost.
drive::file& drive::file::operator=(file&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

drive::file::~file() {
    if (fd_ >= 0) ::close(fd_);
}

bool drive::exists(std::string_view path) const {
    std::string host;
    return host_path(path, true, host) == err_none;
}

bool drive::is_directory(std::string_view path) const {
    std::string host;
    struct stat st;
    // st needs no starting value: it is read only after err_none, and by then host_path has filled
    // it.
    return host_path(path, true, host, &st) == err_none && S_ISDIR(st.st_mode);
}

int drive::attributes(std::string_view path, uint8_t& out) const {
    std::string host;
    struct stat st {};
    if (int err = host_path(path, true, host, &st)) return err;
    // host_path can succeed with mode 0 when the name vanished between its directory read and its
    // lstat.
    if (st.st_mode == 0) return err_file_not_found;
    // A file of mode 0444 gives 0x21 (archive and read-only), a writable directory 0x10.
    out = uint8_t((S_ISDIR(st.st_mode) ? attr_directory : attr_archive) | (writable(st) ? 0 : attr_read_only));
    return err_none;
}

int drive::read_start(std::string_view path, size_t max, std::string& out) const {
    uint64_t length = 0;
    return read_at(path, 0, max, out, length);
}

int drive::read_at(std::string_view path, uint64_t offset, size_t max, std::string& out, uint64_t& length) const {
    out.clear();
    length = 0;
    std::string host;
    if (int err = host_path(path, true, host)) return err;
    int fd = open_plain(host, O_RDONLY);
    if (fd < 0) return err_access_denied;
    struct stat st {};
    if (::fstat(fd, &st) == 0) length = uint64_t(st.st_size);
    // Comparing first keeps length - offset from wrapping below zero. With length 100, offset 90
    // and max 64 this wants 10 bytes; at offset 100 or beyond it wants none, and the result is an
    // empty success.
    size_t wanted = offset < length ? size_t(std::min<uint64_t>(max, length - offset)) : 0;
    out.resize(wanted);
    ssize_t n = wanted ? ::pread(fd, out.data(), wanted, off_t(offset)) : 0;
    ::close(fd);
    if (n < 0) return err_access_denied;
    // The file may have shrunk since fstat, so the string is cut to what pread really delivered.
    out.resize(size_t(n));
    return err_none;
}

int drive::open(std::string_view path, file_access access, file& out) {
    std::string host;
    struct stat st {};
    if (int err = host_path(path, true, host, &st)) return err;
    bool there = st.st_mode != 0;
    if (there && S_ISDIR(st.st_mode)) return err_access_denied;
    // A read-only file is refused as DOS refuses it, with no critical error. On a
    // write-protected drive the open succeeds and each write meets the protection.
    if (access != file_access::read && there && !writable(st)) return err_access_denied;
    // A descriptor for reading is enough here, since write and truncate return err_write_protect
    // before they touch it.
    if (write_protected_) access = file_access::read;
    int flags = access == file_access::read ? O_RDONLY : access == file_access::write ? O_WRONLY : O_RDWR;
    disk_access(false);
    int fd = open_plain(host, flags);
    if (fd < 0) return open_error();
    // Assigning an empty file closes whatever the caller's object still held. The error returns
    // above leave that object as it was.
    out = file();
    out.fd_ = fd;
    return err_none;
}

int drive::create(std::string_view path, uint8_t attributes, file& out) {
    std::string host;
    struct stat st {};
    if (int err = host_path(path, false, host, &st)) return err;
    bool there = st.st_mode != 0;
    if (there && S_ISDIR(st.st_mode)) return err_access_denied;
    if (write_protected_) return err_write_protect;
    if (there && !writable(st)) return err_access_denied;
    disk_access(true);
    // The mode applies only to a file made here; one already there is emptied and keeps its own. A
    // new 0444 file can still be written through this descriptor, as the mode governs later opens.
    int fd = open_plain(host, O_RDWR | O_CREAT | O_TRUNC, (attributes & attr_read_only) ? 0444 : 0644);
    if (fd < 0) return open_error();
    stamp(fd);
    out = file();
    out.fd_ = fd;
    return err_none;
}

int drive::read(file& f, uint8_t* data, uint16_t count, uint16_t& done) {
    done = 0;
    disk_access(false);
    ssize_t n = ::read(f.fd_, data, count);
    if (n < 0) return err_access_denied;
    // count is 16 bits wide, so n always fits. At the end of the file n is 0, which is a success
    // with nothing done.
    done = uint16_t(n);
    return err_none;
}

int drive::write(file& f, const uint8_t* data, uint16_t count, uint16_t& done) {
    // Zeroed before any return, since a full disk comes back as err_none: the caller learns of it
    // only from done being less than count.
    done = 0;
    if (write_protected_) return err_write_protect;
    disk_access(true);
    ssize_t n = ::write(f.fd_, data, count);
    // A full disk (or the host's limit on file size) writes what fits: maybe nothing.
    if (n < 0) return disk_full(errno) ? err_none : err_access_denied;
    // Comes after the write, because the write itself sets the modification time from the host's
    // clock.
    stamp(f.fd_);
    done = uint16_t(n);
    return err_none;
}

int drive::truncate(file& f) {
    if (write_protected_) return err_write_protect;
    disk_access(true);
    // Moving by 0 from the current position only reads the pointer. With it at 100 a 300-byte file
    // is cut to 100 bytes; with it at 500 ftruncate extends the file to 500 with zeros.
    off_t at = ::lseek(f.fd_, 0, SEEK_CUR);
    if (::ftruncate(f.fd_, at) != 0) return err_access_denied;
    stamp(f.fd_);
    return err_none;
}

int drive::seek(file& f, int32_t offset, seek_from from, int64_t& position) {
    int whence = from == seek_from::start ? SEEK_SET : from == seek_from::current ? SEEK_CUR : SEEK_END;
    // The offset is signed: -10 from the end of a 100-byte file gives 90. A result before the
    // start is refused by the host, and position is then left unset; one past the end is allowed.
    off_t at = ::lseek(f.fd_, off_t(offset), whence);
    if (at < 0) return err_seek;
    position = int64_t(at);
    return err_none;
}

void drive::modified(const file& f, uint16_t& dos_date, uint16_t& dos_time) const {
    // Zeroed so that a failed fstat leaves time 0, which to_dos_time clamps to 1 January 1980.
    struct stat st {};
    ::fstat(f.fd_, &st);
    to_dos_time(int64_t(st.st_mtime), dos_date, dos_time);
}

int drive::close(file& f) {
    // Counts as a change even when the file was only read, so changes() moves at each close.
    disk_access(true);
    close_unused(f);
    return err_none;
}

void drive::close_unused(file& f) {
    if (f.fd_ >= 0) ::close(f.fd_);
    // The -1 makes a second close, and the destructor later, do nothing.
    f.fd_ = -1;
}

int drive::remove(std::string_view path) {
    std::string host;
    if (int err = host_path(path, true, host)) return err;
    struct stat st {};
    // unlink looks at the directory's permissions, not the file's, so a read-only file has to be
    // refused here.
    if (::stat(host.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !writable(st))) return err_access_denied;
    if (write_protected_) return err_write_protect;
    disk_access(true);
    return ::unlink(host.c_str()) == 0 ? err_none : err_access_denied;
}

int drive::rename(std::string_view from, std::string_view to) {
    std::string host_from, host_to;
    if (int err = host_path(from, true, host_from)) return err;
    // The host's rename would silently replace an existing target. This also refuses renaming a
    // file to its own name.
    if (host_path(to, true, host_to) == err_none) return err_access_denied;  // never replaces a file
    // The second lookup tells a free name, whose host path it gives, from a missing directory or a
    // refused link.
    if (int err = host_path(to, false, host_to)) return err;
    if (write_protected_) return err_write_protect;
    disk_access(true);
    return ::rename(host_from.c_str(), host_to.c_str()) == 0 ? err_none : err_access_denied;
}

int drive::make_directory(std::string_view path) {
    if (path.size() > max_directory_path) return err_path_not_found;
    if (write_protected_) return err_write_protect;
    std::string host;
    int err = host_path(path, false, host);
    if (err) return err == err_file_not_found ? err_path_not_found : err;
    disk_access(true);
    // A name already in use makes mkdir fail, so it is reported as err_access_denied.
    if (::mkdir(host.c_str(), 0755) != 0) return err_access_denied;
    stamp(host);
    return err_none;
}

int drive::remove_directory(std::string_view path, std::string_view cwd) {
    if (write_protected_) return err_write_protect;
    std::string host;
    int err = host_path(path, true, host);
    if (err) return err == err_file_not_found ? err_path_not_found : err;  // no such directory
    if (!is_directory(path)) return err_path_not_found;
    // Both paths must be canonical, as they are compared as text. The added separator makes
    // "\DATA\SUB" count as inside "\DATA" but not "\DATA2".
    if (cwd == path || cwd.starts_with(std::string(path) + "\\")) return err_current_directory;
    disk_access(true);
    // rmdir refuses a directory that still holds anything, including host entries the listing does
    // not show.
    return ::rmdir(host.c_str()) == 0 ? err_none : err_access_denied;
}

int drive::set_attributes(std::string_view path, uint8_t attributes) {
    std::string host;
    if (int err = host_path(path, true, host)) return err;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return err_file_not_found;
    if (write_protected_) return err_write_protect;
    // Setting read-only takes away all three write bits, clearing it gives back only the owner's:
    // 0664 becomes 0444, then 0644. The other DOS attributes are not kept.
    mode_t mode = (attributes & attr_read_only) ? (st.st_mode & ~0222) : (st.st_mode | S_IWUSR);
    return ::chmod(host.c_str(), mode) == 0 ? err_none : err_access_denied;
}

int drive::provide_directory(std::string_view path) {
    std::string host;
    if (host_path(path, true, host) == err_none) return err_none;
    // Only the last part is created, so parents must be provided first.
    if (int err = host_path(path, false, host)) return err;
    return ::mkdir(host.c_str(), 0755) == 0 ? err_none : err_access_denied;
}

int drive::provide_file(std::string_view path, std::string_view contents) {
    std::string host;
    if (host_path(path, true, host) == err_none) return err_none;
    if (int err = host_path(path, false, host)) return err;
    // O_EXCL makes the host create the file or fail, so one that appeared since the lookup is kept
    // and counts as provided.
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST ? err_none : err_access_denied;
    // A short write counts as failure; empty contents pass, as 0 bytes were wanted and written.
    bool whole = ::write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
    ::close(fd);
    return whole ? err_none : err_access_denied;
}

}  // namespace pc::dos
