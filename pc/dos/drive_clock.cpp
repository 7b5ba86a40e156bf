// The machine's clock on what DOS writes: a file written or a directory made
// carries the PC's date and time, in virtual time as in real time, whatever the
// host's clock says.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "pc/dos/drive.h"

namespace pc::dos {
namespace {

// The machine's local time as the host instant that the host's local time
// shows as the same date and time, so to_dos_time gives the machine's fields back.
bool host_instant(int64_t local_as_utc, timespec& out) {
    time_t t = time_t(local_as_utc);
    tm fields{};
    if (!gmtime_r(&t, &fields)) return false;
    fields.tm_isdst = -1;
    time_t instant = mktime(&fields);
    if (instant == time_t(-1)) return false;
    out = {instant, 0};
    return true;
}

}  // namespace

void drive::stamp(int fd) const {
    timespec times[2] = {{0, UTIME_OMIT}, {}};
    if (clock_ && host_instant(clock_(), times[1])) ::futimens(fd, times);
}

void drive::stamp(const std::string& host) const {
    timespec times[2] = {{0, UTIME_OMIT}, {}};
    if (clock_ && host_instant(clock_(), times[1])) ::utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace pc::dos
