/*
 * Checks the comparison on its own, then loading and checking against real files on disk. The
 * fixture gives each test a fresh directory, writes the user file with a chosen mode and removes
 * both afterwards. One test takes a good file and tries pairs that must pass or fail; the other
 * goes through files that loading must refuse, with the reason expected for each.
 */
#include "nut/nut_users.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace nut {
namespace {

struct nut_users_file : ::testing::Test {
    std::string dir, path;
    void SetUp() override {
        char tmpl[] = "/tmp/gw_nut_users_XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable array and not a literal.
        dir = ::mkdtemp(tmpl);
        path = dir + "/users";
    }
    // rmdir takes only an empty directory, so the file has to go first.
    void TearDown() override {
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
    }
    void write(const std::string& text, mode_t mode = 0600) {
        // The stream is a temporary that closes at the end of this statement, so the text is
        // written before the mode changes. Rewriting a file keeps its old mode, and the umask
        // limits a new one, so chmod follows each time.
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), mode);
    }
};

TEST(nut_secret, equal_only_when_equal_whatever_the_lengths) {
    struct row {
        const char *a, *b;
        bool same;
    };
    for (row r : {row{"", "", true}, row{"secret", "secret", true}, row{"secret", "secreT", false},
                  row{"secret", "secret1", false}, row{"secret1", "secret", false}, row{"", "x", false},
                  row{"x", "", false}})
        EXPECT_EQ(same_secret(r.a, r.b), r.same) << r.a << " / " << r.b;
}

TEST_F(nut_users_file, users_and_their_passwords_are_checked) {
    // The carriage return before the last newline counts as a blank, so it does not become part of
    // the password.
    write("# who may log in\nmonuser secret1\n\n  second \t \"two\"  \r\n");
    nut_users users;
    std::string error;
    ASSERT_TRUE(users.load(path, error)) << error;
    EXPECT_EQ(users.size(), 2u);
    EXPECT_TRUE(users.check("monuser", "secret1"));
    EXPECT_TRUE(users.check("second", "\"two\""));  // a password is the word as it stands
    EXPECT_FALSE(users.check("monuser", "secret"));
    EXPECT_FALSE(users.check("monuser", "secret1 "));
    EXPECT_FALSE(users.check("second", "secret1"));
    EXPECT_FALSE(users.check("nobody", "secret1"));
    EXPECT_FALSE(users.check("", ""));
}

TEST_F(nut_users_file, a_file_that_others_may_read_or_that_is_malformed_is_refused) {
    struct row {
        const char* text;
        mode_t mode;
        const char* reason;  // in the error; the password never is
    };
    const row rows[] = {
        {"monuser secret1\n", 0644, "only its owner may read or write it"},
        {"monuser secret1\n", 0640, "only its owner may read or write it"},
        {"monuser secret1\n", 0620, "only its owner may read or write it"},
        {"monuser secret1 extra\n", 0600, ":1: a line is USER PASSWORD"},
        {"ok one\nmonuser\n", 0600, ":2: a line is USER PASSWORD"},
        {"monuser secret1\nmonuser secret2\n", 0600, ":2: the user monuser again"},
        {"# nobody\n\n", 0600, "names no user"},
    };
    for (const row& r : rows) {
        write(r.text, r.mode);
        nut_users users;
        std::string error;
        EXPECT_FALSE(users.load(path, error)) << r.text;
        EXPECT_NE(error.find(r.reason), std::string::npos) << error;
        // Where the row's password starts with "secret", finding that word in the error would mean
        // it leaked.
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
        EXPECT_EQ(users.size(), 0u);
    }
    nut_users users;
    std::string error;
    EXPECT_FALSE(users.load(dir + "/none", error));
    // A directory opens for reading without an error, so it is the plain-file test that refuses
    // it.
    EXPECT_FALSE(users.load(dir, error));
    EXPECT_NE(error.find("not a plain file"), std::string::npos) << error;
}

}  // namespace
}  // namespace nut
