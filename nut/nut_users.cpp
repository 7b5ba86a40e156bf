/*
 * Reads a login file into memory and answers whether a name and password pair is in it. Loading
 * replaces the whole list: the file is opened and vetted, split into lines and words, and then
 * either the full list is kept or it is left empty with a reason. Checking goes over that list
 * with a comparison whose loop runs to the longer length whatever it finds.
 */
#include "nut/nut_users.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nut {

namespace {

constexpr size_t file_max = 65536;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The file's text, when it is a plain file that only its owner may read or write.
bool read_private_file(const std::string& path, std::string& text, std::string& error) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; the plain-file test below then turns both away.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return error = path + ": " + std::strerror(errno), false;
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file judged is the file read even if
    // the path is replaced in between.
    if (::fstat(fd, &st) != 0) error = path + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) error = path + " is not a plain file";
    else if (st.st_mode & 077)
        error = path + " holds passwords: only its owner may read or write it (chmod 600 " + path + ")";
    else if (size_t(st.st_size) > file_max) error = path + " is larger than 64 KiB";
    if (error.empty()) {
        text.resize(file_max + 1);
        ssize_t n = ::read(fd, text.data(), text.size());
        if (n < 0) error = path + ": " + std::strerror(errno);
        else text.resize(size_t(n));
    }
    ::close(fd);
    return error.empty();
}

}  // namespace

bool same_secret(std::string_view a, std::string_view b) {
    size_t n = a.size() > b.size() ? a.size() : b.size();
    // volatile: the compiler may not end the loop at the first difference.
    volatile unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        // The shorter text is filled up with zeros. The length difference already in diff keeps
        // "a" from equalling "a" followed by a NUL.
        unsigned char x = i < a.size() ? uint8_t(a[i]) : 0, y = i < b.size() ? uint8_t(b[i]) : 0;
        diff = diff | uint8_t(x ^ y);
    }
    return diff == 0;
}

bool nut_users::load(const std::string& path, std::string& error) {
    users_.clear();
    error.clear();
    std::string text;
    if (!read_private_file(path, text, error)) return false;

    int number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // Steps past the newline. A last line without one ends at text.size(), so this goes beyond
        // it and the loop stops.
        at = end + 1;
        ++number;
        std::vector<std::string> words;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && blank(line[i])) ++i;
            size_t start = i;
            while (i < line.size() && !blank(line[i])) ++i;
            if (i > start) words.push_back(line.substr(start, i - start));
        }
        // A # counts only at the start of the first word, so a password may begin with one.
        if (words.empty() || words[0][0] == '#') continue;
        std::string where = path + ":" + std::to_string(number) + ": ";
        if (words.size() != 2) return users_.clear(), error = where + "a line is USER PASSWORD", false;
        for (const user& u : users_)
            if (u.name == words[0]) return users_.clear(), error = where + "the user " + words[0] + " again", false;
        users_.push_back({words[0], words[1]});
    }
    if (users_.empty()) return error = path + " names no user", false;
    return true;
}

bool nut_users::check(const std::string& name, const std::string& password) const {
    // Every user is looked at, and a password is compared even for a name that is
    // not there, so the time taken tells nothing.
    const std::string* known = nullptr;
    // same_secret stands first in the condition so that it still runs for the users after a match.
    for (const user& u : users_)
        if (same_secret(u.name, name) && !known) known = &u.password;
    // An unknown name is compared with an empty text, which an empty password would equal, so the
    // result needs known as well.
    bool right = same_secret(known ? *known : std::string_view(password.data(), 0), password);
    return known && right;
}

}  // namespace nut
