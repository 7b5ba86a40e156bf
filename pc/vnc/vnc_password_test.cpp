// The password file: only one its owner alone may read, and only its first line.
#include "pc/vnc/vnc_password.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace pc {
namespace {

TEST(vnc_password, the_first_line_of_a_file_only_its_owner_may_read) {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char dir_template[] = "/tmp/gw_vnc_pw_XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    std::string dir = dir_template, file = dir + "/pw";
    struct row {
        const char* contents;
        mode_t mode;
        bool ok;
        // The whole password when ok is true, otherwise a piece of text the reason must contain.
        const char* password_or_reason;
    };
    // The refused modes each add one bit to 0600: 0640 lets the group read, 0604 others read, 0620
    // the group write.
    const row rows[] = {
        {"s3cret\n", 0600, true, "s3cret"},
        {"s3cret\r\nsecond line\n", 0400, true, "s3cret"},
        {"no line end", 0600, true, "no line end"},
        {"s3cret\n", 0640, false, "chmod 600"},
        {"s3cret\n", 0604, false, "chmod 600"},
        {"s3cret\n", 0620, false, "chmod 600"},
        {"\nsecond\n", 0600, false, "no password"},
        {"", 0600, false, "no password"},
    };
    for (const row& r : rows) {
        // Names the row's contents in a failure message, since all rows share the same checks.
        SCOPED_TRACE(r.contents);
        std::ofstream(file, std::ios::trunc) << r.contents;
        ASSERT_EQ(::chmod(file.c_str(), r.mode), 0);
        std::string password, error;
        bool ok = read_vnc_password(file, password, error);
        EXPECT_EQ(ok, r.ok);
        if (r.ok) EXPECT_EQ(password, r.password_or_reason);
        else {
            EXPECT_NE(error.find(r.password_or_reason), std::string::npos) << error;
            // The rows refused for their mode do hold this text, so a reason quoting the file
            // would be caught.
            EXPECT_EQ(error.find("s3cret"), std::string::npos) << "the reason shows the password";
            EXPECT_TRUE(password.empty());
        }
    }
    std::string password, error;
    // A directory can be opened for reading, so it is the file type check that refuses it.
    EXPECT_FALSE(read_vnc_password(dir, password, error));
    EXPECT_NE(error.find("not a plain file"), std::string::npos) << error;
    // This one fails at open, so the reason carries the system's own error text.
    EXPECT_FALSE(read_vnc_password(dir + "/missing", password, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    ::unlink(file.c_str());
    ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace pc
