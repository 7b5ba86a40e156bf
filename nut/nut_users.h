#pragma once
// Who may LOGIN (as upsmon's secondaries do): a file of "USER PASSWORD" lines that
// only its owner may read or write. Blank lines and lines starting with # are
// skipped. Passwords are compared in constant time and never shown, logged or
// traced, not even in the file's error messages.
#include <string>
#include <string_view>
#include <vector>

namespace nut {

// True when `a` and `b` are equal, in a time that depends on their lengths only.
bool same_secret(std::string_view a, std::string_view b);

class nut_users {
public:
    // False with a reason for the user (the file's name and the line's number).
    bool load(const std::string& path, std::string& error);
    size_t size() const { return users_.size(); }
    // True when `user` is one of them and `password` is its password.
    bool check(const std::string& user, const std::string& password) const;

private:
    struct user {
        std::string name, password;
    };
    std::vector<user> users_;
};

}  // namespace nut
