#pragma once
// The VNC password, from a file that only its owner may read: its first line,
// without the line end. VNC's own authentication uses eight characters of it.
#include <string>

namespace pc {

constexpr size_t vnc_password_counts = 8;

// False with a reason (which never holds the password) when the file is missing,
// not a plain file, open to its group or others, or has no password in it.
bool read_vnc_password(const std::string& path, std::string& password, std::string& error);

}  // namespace pc
