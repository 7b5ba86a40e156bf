/*
 * Runs the code loader as a program on a simulated PC, once per row of file text, and compares its
 * return value and both codes with the row.
 */
#include "common/ups_codes.h"

#include <gtest/gtest.h>

#include "tests/support/test_pc.h"

namespace {

struct codes_case {
    const char* file;  // null: no file
    const char* parameter;
    const char* off;
};

TEST(ups_codes_file, codes_come_from_the_file_or_default) {
    // Each code falls back on its own: the third row sets only OFF and keeps 5173, the last sets
    // only PARAMETER and keeps its leading zeros.
    const codes_case cases[] = {
        {nullptr, "5173", "853"},
        {"PARAMETER=1234\r\nOFF=567\r\n", "1234", "567"},
        {"OFF = 111\r\n", "5173", "111"},
        {"PARAMETER=12345\r\nOFF=12\r\n", "5173", "853"},  // wrong lengths keep the defaults
        {"PARAMETER=12a4\r\nOFF=\r\n", "5173", "853"},
        {"; a comment\r\nPARAMETER=0001\r\n", "0001", "853"},
    };
    for (const codes_case& c : cases) {
        pc::testing::test_pc t;
        ups_access_codes codes{};
        // The loader never returns -1, so a program that did not run fails the check below.
        int read = -1;
        t.add_program("CODES", [&](int, char**) {
            read = load_ups_access_codes("C:\\GRIDWARD\\", codes);
            return 0;
        });
        if (c.file) {
            ::mkdir(t.host("GRIDWARD").c_str(), 0755);
            t.write_file("GRIDWARD/GW_CODES.TXT", c.file);
        }
        ASSERT_EQ(t.run("wait-prompt\ntype \"codes\\r\"\nwait-prompt\n"), 0) << t.failure();
        EXPECT_EQ(read, c.file ? 1 : 0);
        EXPECT_STREQ(codes.parameter_code, c.parameter) << (c.file ? c.file : "no file");
        EXPECT_STREQ(codes.off_code, c.off) << (c.file ? c.file : "no file");
    }
}

}  // namespace
