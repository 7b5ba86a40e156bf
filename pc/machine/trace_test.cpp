#include "pc/machine/trace.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pc/machine/machine.h"

namespace pc {
namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A reader of the trace gets every byte back as it was sent; what c_escape never
// writes is read as it stands.
TEST(trace, c_unescape_gives_back_what_c_escape_wrote) {
    std::string every;
    for (int c = 0; c < 256; ++c) every += char(c);
    EXPECT_EQ(c_unescape(c_escape(every)), every);
    const std::pair<const char*, const char*> as_it_stands[] = {
        {"ends in \\", "ends in \\"},
        {"\\q", "\\q"},
        {"\\xZ1", "\\xZ1"},
        {"\\x4", "\\x4"},
    };
    for (const auto& [text, bytes] : as_it_stands) EXPECT_EQ(c_unescape(text), bytes) << text;
}

// The UPS's answer to the last command before a long silence is in the file a
// second of machine time after its last byte, not when the next byte comes.
TEST(trace, a_burst_is_in_the_file_a_second_after_its_last_byte) {
    char dir[] = "/tmp/gw_trace_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/trace";
    {
        machine m{cpu_model::i386, time_mode::virtual_time};
        m.out(0x21, 0xFF);  // no BIOS: the timer's IRQ goes nowhere
        ASSERT_TRUE(m.log.open(path));
        m.consume(ns_per_s);
        m.log.bytes(ns_per_s, "COM1>", "OFF 120 A\r");
        m.consume(50 * ns_per_ms);
        m.log.bytes(ns_per_s + 50 * ns_per_ms, "COM1<", "OFF 120 A\r\n>");
        m.consume(500 * ns_per_ms);
        EXPECT_EQ(file_text(path), "1.000000 COM1> \"OFF 120 A\\r\"\n")
            << "the command, quiet since the answer began, and not yet the answer";
        m.consume(600 * ns_per_ms);
        EXPECT_EQ(file_text(path), "1.000000 COM1> \"OFF 120 A\\r\"\n1.050000 COM1< \"OFF 120 A\\r\\n>\"\n");
        m.log.bytes(m.now(), "COM2<", "half");
    }
    EXPECT_NE(file_text(path).find("COM2< \"half\""), std::string::npos) << "what is held is written at the end";
    std::string rm = std::string("rm -rf ") + dir;
    (void)std::system(rm.c_str());
}

// Bursts written as time passes come out as the same lines in the same order as
// when only later bytes and events write them: the trace of a day keeps its digest.
TEST(trace, lines_written_as_time_passes_are_those_later_bytes_would_write) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 pick(seed);
        struct step {
            nanoseconds at;
            int source;  // 3: an event
        };
        std::vector<step> steps;
        nanoseconds at = 0;
        for (int i = 0; i < 400; ++i) {
            // Mostly bytes a few ms apart, now and then a pause past a burst's end
            // or past a second.
            unsigned gap = pick() % 100;
            at += gap < 70 ? (pick() % 15) * ns_per_ms : gap < 95 ? (pick() % 400) * ns_per_ms : (pick() % 5000) * ns_per_ms;
            steps.push_back({at, pick() % 20 == 0 ? 3 : int(pick() % 3)});
        }
        const char* sources[] = {"COM1>", "COM1<", "COM2<"};
        auto run = [&](bool time_passes) {
            trace t;
            std::vector<std::string> lines;
            t.listener = [&](const std::string& l) { lines.push_back(l); };
            nanoseconds ticked = 0;
            for (const step& s : steps) {
                if (time_passes)
                    for (; ticked + 55 * ns_per_ms <= s.at; ticked += 55 * ns_per_ms) t.time_passed(ticked);
                if (s.source == 3) t.event(s.at, "COM1", "UPS mains off");
                else t.bytes(s.at, sources[s.source], "x");
            }
            t.flush();
            return lines;
        };
        EXPECT_EQ(run(true), run(false)) << "seed " << seed;
    }
}

}  // namespace
}  // namespace pc
