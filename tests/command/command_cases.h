#pragma once
// Cases of lines typed at the prompt on a fresh PC each, and what the screen and
// the drive show afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/dos_calls.h"
#include "tests/support/test_pc.h"

namespace pc::testing {

struct command_case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> shown = {}, not_shown = {};
    std::function<void(const test_pc&)> check = {};
};

// Every case starts from C:\D with A.TXT, a read-only RO.TXT and an empty SUB.
inline void prepare(test_pc& t) {
    make_dirs(t.host(""), {"D", "D/SUB"});
    t.write_file("D/A.TXT", "alpha\r\nsecond line\r\n\x1Ahidden");
    t.write_file("D/RO.TXT", "ro");
    ::chmod(t.host("D/RO.TXT").c_str(), 0444);
}

inline void run_cases(const std::vector<command_case>& cases, std::function<void(test_pc&)> setup = {},
                      std::function<void(pc_config&)> tweak = {}) {
    for (const command_case& c : cases) {
        test_pc t(tweak);
        prepare(t);
        if (setup) setup(t);
        ASSERT_EQ(t.run(at_prompt(c.lines)), 0) << c.what << ": " << t.failure();
        std::string screen = t.pc().screen_text();
        for (const std::string& s : c.shown)
            EXPECT_NE(screen.find(s), std::string::npos) << c.what << ": " << s << "\n" << screen;
        for (const std::string& s : c.not_shown)
            EXPECT_EQ(screen.find(s), std::string::npos) << c.what << ": " << s << "\n" << screen;
        if (c.check) c.check(t);
    }
}

}  // namespace pc::testing
