// The gwpc command line: what it refuses, with a reason, before anything boots;
// and the trace file it asks for, which only its user may read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/boot/options.h"
#include "pc/machine/trace.h"

namespace pc {
namespace {

bool parse(std::vector<std::string> args, gwpc_options& o, std::string& error) {
    args.insert(args.begin(), "gwpc");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse_options(int(args.size()), argv.data(), o, error);
}

TEST(gwpc_options, nonsense_is_refused_with_a_reason) {
    char dir_template[] = "/tmp/gw_options_XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    std::string dir = dir_template;
    struct row {
        std::vector<std::string> args;
        const char* error;  // the start of the reason given
    };
    const row rows[] = {
        {{"--script", dir}, "--script "},
        {{"--script", dir + "/none.gws"}, "--script "},
        {{"--script", ""}, "--script needs a file"},
        {{"--date", "2024-02-30T10:00:00"}, "--date takes"},
        {{"--date", "2023-02-29T10:00:00"}, "--date takes"},
        {{"--date", "2024-04-31T10:00:00"}, "--date takes"},
        {{"--date", "2024-01-01T10:00:00junk"}, "--date takes"},
        {{"--date", "2024-01-01T10:00:00 "}, "--date takes"},
        {{"--date", "2024-01-01T25:00:00"}, "--date takes"},
        {{"--disk-latency", "nan"}, "--disk-latency takes"},
        {{"--disk-latency", "-nan"}, "--disk-latency takes"},
        {{"--disk-latency", "inf"}, "--disk-latency takes"},
        {{"--disk-latency", ""}, "--disk-latency takes"},
        {{"--drive", ""}, "--drive needs a directory"},
        {{"--memory", ""}, "--memory takes"},
        {{"--vnc", "0"}, "--vnc takes"},
        {{"--vnc", "65536"}, "--vnc takes"},
        {{"--vnc", "host.example:5900"}, "--vnc takes"},
        {{"--vnc", "127.0.0.1:"}, "--vnc takes"},
        {{"--vnc", "5900x"}, "--vnc takes"},
        // Beyond loopback only with a password; the password and the page need the server.
        {{"--vnc", "0.0.0.0:5900"}, "--vnc on 0.0.0.0 needs --vnc-password-file"},
        {{"--vnc", "192.0.2.7:5900"}, "--vnc on 192.0.2.7 needs --vnc-password-file"},
        {{"--vnc-password-file", "pw"}, "--vnc-password-file needs --vnc"},
        {{"--vnc-web", "/usr/share/novnc"}, "--vnc-web needs --vnc"},
        {{"--vnc", "99", "--vnc-web", "/usr/share/novnc"}, "--vnc-web serves its page"},
        {{"--com1", "pty:"}, "bad --com1 \"pty:\""},
        {{"--nut", ""}, "--nut takes"},
        {{"--nut", "65536"}, "--nut takes"},
        {{"--nut", "localhost:3493"}, "--nut takes"},
        {{"--nut", "1.2.3:3493"}, "--nut takes"},
        {{"--nut", "::1:3493"}, "--nut takes"},
        {{"--nut", "127.0.0.1:"}, "--nut takes"},
        {{"--nut", "3493x"}, "--nut takes"},
        {{"--nut-users", "/tmp/users"}, "--nut-users needs --nut"},
        {{"--nut", "3493", "--nut-users", ""}, "--nut-users needs a file"},
    };
    for (const row& r : rows) {
        gwpc_options o;
        std::string error;
        std::string shown;
        for (const std::string& a : r.args) shown += "[" + a + "] ";
        EXPECT_FALSE(parse(r.args, o, error)) << shown;
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << shown << "-> " << error;
    }
    // What is right is taken.
    std::string script = dir + "/ok.gws";
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    gwpc_options o;
    std::string error;
    EXPECT_TRUE(parse({"--script", script, "--date", "2024-02-29T23:59:59", "--disk-latency", "0.5", "--drive", dir},
                      o, error))
        << error;
    EXPECT_EQ(o.pc.boot_clock, 1709251199);
    EXPECT_EQ(o.pc.disk_latency, 500 * ns_per_us);
    EXPECT_EQ(o.pc.drive_dir, dir);
    ::unlink(script.c_str());
    ::rmdir(dir.c_str());
}

TEST(gwpc_options, the_vnc_server_on_loopback_unless_told_and_in_real_time) {
    struct row {
        std::vector<std::string> args;
        const char* address;
        int port;
        time_mode time;
    };
    const row rows[] = {
        {{"--frontend", "headless"}, "127.0.0.1", 0, time_mode::virtual_time},
        {{"--frontend", "headless", "--vnc", "5900"}, "127.0.0.1", 5900, time_mode::real_time},
        {{"--frontend", "headless", "--vnc", "localhost:5901", "--time", "virtual"}, "127.0.0.1", 5901,
         time_mode::virtual_time},
        {{"--frontend", "terminal", "--vnc", "127.0.0.2:6000"}, "127.0.0.2", 6000, time_mode::real_time},
        {{"--frontend", "headless", "--vnc", "0.0.0.0:5900", "--vnc-password-file", "pw"}, "0.0.0.0", 5900,
         time_mode::real_time},
    };
    for (const row& r : rows) {
        gwpc_options o;
        std::string error;
        ASSERT_TRUE(parse(r.args, o, error)) << error;
        EXPECT_EQ(o.vnc_address, r.address);
        EXPECT_EQ(o.vnc_port, r.port);
        EXPECT_EQ(o.pc.time, r.time);
    }
    EXPECT_EQ(vnc_web_port(5900), 5800);
}

// Options come as words from more than one source; a later word wins, and what
// none of them gave is settled once, from all of them.
TEST(gwpc_options, words_of_several_sources_then_settled_once) {
    gwpc_options o;
    std::string error;
    ASSERT_TRUE(read_options({"--frontend", "headless", "--com2", "pty", "--cpu", "286"}, o, error)) << error;
    ASSERT_TRUE(read_options({"--com2", "loop", "--mouse"}, o, error)) << error;
    ASSERT_TRUE(settle_options(o, error)) << error;
    EXPECT_EQ(o.pc.com[1], "loop");
    EXPECT_EQ(o.pc.cpu, cpu_model::i286);
    EXPECT_TRUE(o.pc.mouse);
    EXPECT_EQ(o.frontend, frontend_kind::headless);
    EXPECT_EQ(o.pc.time, time_mode::virtual_time);  // settled: not given
    EXPECT_TRUE(o.was_given("--frontend"));
    EXPECT_FALSE(o.was_given("--time"));

    struct row {
        std::vector<std::string> words;
        bool taken;
        const char* error;
    };
    const row rows[] = {
        {{"--cpu"}, false, "--cpu needs a value"},
        {{"--mouse", "--bogus"}, false, "unknown option \"--bogus\" (see --help)"},
        {{"mouse"}, false, "unknown option \"mouse\" (see --help)"},
        {{"--com5", "ups"}, false, "unknown option \"--com5\""},
        {{"--lpt3", "tty:x"}, false, "bad --lpt3 \"tty:x\""},
        // Nothing after --version is read, nor checked.
        {{"--version", "--bogus"}, true, ""},
        {{"--version", "--vnc-web", "/usr/share/novnc"}, true, ""},
    };
    for (const row& r : rows) {
        gwpc_options p;
        std::string why;
        EXPECT_EQ(parse_options(r.words, p, why), r.taken) << r.words[0];
        EXPECT_EQ(why.rfind(r.error, 0), 0u) << why;
    }
}

// Without --frontend or --script a PC with no display to open a window on gets
// the terminal, and the options say that none was asked for.
TEST(gwpc_options, the_terminal_for_want_of_a_display) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string display_was = display ? display : "", wayland_was = wayland ? wayland : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    gwpc_options o;
    std::string error;
    EXPECT_TRUE(parse({}, o, error)) << error;
    EXPECT_EQ(o.frontend, frontend_kind::terminal);
    EXPECT_FALSE(o.was_given("--frontend"));
    EXPECT_EQ(o.pc.video, adapter_kind::cga);
    EXPECT_EQ(o.pc.time, time_mode::real_time);
    gwpc_options asked;
    EXPECT_TRUE(parse({"--frontend", "terminal", "--video", "ega"}, asked, error)) << error;
    EXPECT_TRUE(asked.was_given("--frontend"));
    EXPECT_EQ(asked.pc.video, adapter_kind::ega);
    if (display) ::setenv("DISPLAY", display_was.c_str(), 1);
    if (wayland) ::setenv("WAYLAND_DISPLAY", wayland_was.c_str(), 1);
}

// The trace holds every serial byte, the UPS's access codes among them.
TEST(gwpc_trace, the_trace_file_is_for_its_user_alone) {
    char dir_template[] = "/tmp/gw_trace_XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    std::string path = std::string(dir_template) + "/trace.txt";
    for (bool there_before : {false, true}) {
        if (there_before) {
            std::FILE* f = std::fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
            ::chmod(path.c_str(), 0644);
        }
        mode_t old = ::umask(0022);
        {
            trace t;
            ASSERT_TRUE(t.open(path));
            t.event(0, "COM1>", "PW5173");
        }
        ::umask(old);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << (there_before ? "replacing a trace" : "a new trace");
        ::unlink(path.c_str());
    }
    ::rmdir(dir_template);
}

}  // namespace
}  // namespace pc
