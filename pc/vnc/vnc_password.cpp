/*
 * Reads a password from the first line of a file, after checking through the open descriptor that
 * it is a regular file closed to group and others. Failures give a reason and leave the password
 * empty.
 */
#include "pc/vnc/vnc_password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

bool read_vnc_password(const std::string& path, std::string& password, std::string& error) {
    password.clear();
    // Opened first and looked at through the descriptor, so the file checked is the one read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return error = path + ": " + std::strerror(errno), false;
    struct stat st {};
    auto fail = [&](const std::string& why) {
        ::close(fd);
        error = path + ": " + why;
        return false;
    };
    // The reason becomes a string before fail closes the descriptor, so close cannot change the
    // errno reported.
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("is not a plain file");
    // Mode 0640 leaves 040 under this mask and is refused; 0400 leaves 0.
    if (st.st_mode & 077) return fail("others than its owner may read or change it (chmod 600 it)");
    char buf[256];
    std::string text;
    ssize_t n;
    while (text.size() < 4096 && (n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    ::close(fd);
    std::memset(buf, 0, sizeof buf);
    // Without a line end this is npos, and substr then takes the whole text.
    size_t end = text.find_first_of("\r\n");
    password = text.substr(0, end);
    std::fill(text.begin(), text.end(), '\0');
    if (password.empty()) return error = path + ": holds no password on its first line", false;
    return true;
}

}  // namespace pc
