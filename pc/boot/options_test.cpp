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

// Runs option words through reading and settling and checks either the settled gwpc_options or the
// reason for refusing them, with one more test for the mode of the trace file. Most tests are
// tables: a row holds the words and what must come of them, and is run on fresh options so that
// nothing carries over from the row before. The helper here goes in through the argc/argv
// overload, while later tests call the word, text and file readers directly, or the two-step read
// and settle. Tests that touch the environment, the umask or /tmp put back or remove what they
// changed, since the process is shared.
bool parse(std::vector<std::string> args, gwpc_options& o, std::string& error) {
    args.insert(args.begin(), "gwpc");
    // The pointers are taken only after the program name is inserted, because the insertion moves
    // the strings. They stay good through the call, as args is this function's own copy.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The null closes the array as argv[argc] does in a real main; the count passed below is that
    // of args, so it leaves the null out.
    argv.push_back(nullptr);
    return parse_options(int(args.size()), argv.data(), o, error);
}

TEST(gwpc_options, nonsense_is_refused_with_a_reason) {
    // mkdtemp writes the finished name over the X's, so it needs a writable array and not a string
    // literal.
    char dir_template[] = "/tmp/gw_options_XXXXXX";
    ASSERT_NE(::mkdtemp(dir_template), nullptr);
    std::string dir = dir_template;
    struct row {
        std::vector<std::string> args;
        const char* error;  // the start of the reason given
    };
    // Several rows sit just past a limit: 29 February is wrong in 2023 but taken for 2024 further
    // down, April has no 31st, and 65536 is one more than a 16-bit port holds. NaN compares false
    // with everything, so a plain range check would not be enough to stop it. Port 0 is refused as
    // a value although vnc_port uses 0 for no server. VNC port 99 would put the web page on port
    // -1. A localhost address is refused for --nut, while --vnc takes it in the next test.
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
        // Brackets around each word make an empty argument or a trailing space visible in a
        // failure message.
        for (const std::string& a : r.args) shown += "[" + a + "] ";
        EXPECT_FALSE(parse(r.args, o, error)) << shown;
        // rfind with position 0 can match only at the start, so this is a prefix test: the row
        // gives the opening of the reason and the rest of the wording is free.
        EXPECT_EQ(error.rfind(r.error, 0), 0u) << shown << "-> " << error;
    }
    // What is right is taken.
    std::string script = dir + "/ok.gws";
    // The script has only to exist as a file here, so an empty one is enough to be taken.
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    gwpc_options o;
    std::string error;
    EXPECT_TRUE(parse({"--script", script, "--date", "2024-02-29T23:59:59", "--disk-latency", "0.5", "--drive", dir},
                      o, error))
        << error;
    // One second before midnight UTC on 1 March 2024 (1709251200), so the date is read as it
    // stands, with no shift for the host's time zone.
    EXPECT_EQ(o.pc.boot_clock, 1709251199);
    // The option's value is in milliseconds: 0.5 becomes 500 microseconds, held in nanoseconds.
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
    // Headless alone settles to virtual time, but a VNC server turns that to real time, unless
    // --time was given, as in the third row. That row also shows localhost stored as 127.0.0.1.
    // The last row is the address refused in the test above, now taken because a password file
    // comes with it.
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
    // Two reads into the same options stand for two sources. The second replaces COM2's pty by
    // loop before anything is settled. That order matters for the time: a host line such as pty
    // would have settled a headless PC to real time, while loop leaves it virtual. Settling after
    // the first read would have decided from a value that no longer holds.
    ASSERT_TRUE(read_options({"--frontend", "headless", "--com2", "pty", "--cpu", "286"}, o, error)) << error;
    ASSERT_TRUE(read_options({"--com2", "loop", "--mouse"}, o, error)) << error;
    ASSERT_TRUE(settle_options(o, error)) << error;
    // The array counts from 0, so com[1] is COM2.
    EXPECT_EQ(o.pc.com[1], "loop");
    EXPECT_EQ(o.pc.cpu, cpu_model::i286);
    EXPECT_TRUE(o.pc.mouse);
    EXPECT_EQ(o.frontend, frontend_kind::headless);
    EXPECT_EQ(o.pc.time, time_mode::virtual_time);  // settled: not given
    EXPECT_TRUE(o.was_given("--frontend"));
    // Settling fills in the time without adding "--time" to the given set, so a chosen value can
    // still be told from a derived one.
    EXPECT_FALSE(o.was_given("--time"));

    struct row {
        std::vector<std::string> words;
        bool taken;
        const char* error;
    };
    // The second row shows that a good word before a bad one does not save the line. In the last
    // row --vnc-web without --vnc passes, so --version also skips the checks between options that
    // settling makes.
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
    // The values are copied because the pointers from getenv may not outlive unsetenv. The
    // pointers themselves are used later only as a yes or no, which keeps an unset variable apart
    // from an empty one.
    std::string display_was = display ? display : "", wayland_was = wayland ? wayland : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    gwpc_options o;
    std::string error;
    // The checks from here on are EXPECT and not ASSERT: an ASSERT that failed would return at
    // once and leave the later tests without the display variables.
    EXPECT_TRUE(parse({}, o, error)) << error;
    EXPECT_EQ(o.frontend, frontend_kind::terminal);
    EXPECT_FALSE(o.was_given("--frontend"));
    // CGA and real time are what settling picks for a terminal with nothing else given; the second
    // parse below shows that a given --video stays.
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
    // Both cases are needed because the mode handed to open counts only when a file is created. A
    // trace already there with 0644 would keep that mode if it were merely truncated.
    for (bool there_before : {false, true}) {
        if (there_before) {
            std::FILE* f = std::fopen(path.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
            ::chmod(path.c_str(), 0644);
        }
        // With a umask of 0022 an ordinary new file comes out as 0644, so the 0600 expected below
        // has to come from the trace and not from the user's own umask.
        mode_t old = ::umask(0022);
        {
            // The trace lives in its own block so that it is destroyed before the file is looked
            // at.
            trace t;
            ASSERT_TRUE(t.open(path));
            t.event(0, "COM1>", "PW5173");
        }
        ::umask(old);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask drops the file type bits from st_mode and leaves the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << (there_before ? "replacing a trace" : "a new trace");
        ::unlink(path.c_str());
    }
    ::rmdir(dir_template);
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

// A temporary directory for option files, removed with what it holds.
struct gwpc_option_files : ::testing::Test {
    // The path has no slash at the end, so names are added as dir + "/" + name. It is set anew for
    // each test, since the fixture is built and set up once per test.
    std::string dir;
    void SetUp() override {
        char t[] = "/tmp/gw_conf_XXXXXX";
        ASSERT_NE(::mkdtemp(t), nullptr);
        dir = t;
    }
    // The tests leave several files behind, and rmdir would take only an empty directory.
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    // Writes text as a file in dir and returns its path; a file of the same name is replaced.
    // Binary mode and the explicit size keep "\r\n" and zero bytes as given. The fixed mode
    // matters because an option file its group may write is refused: under a umask of 0002 fopen
    // would create it as 0664, and tests about its contents would fail for the wrong reason.
    std::string write(const std::string& name, const std::string& text) const {
        std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ::chmod(path.c_str(), 0644);  // whatever the umask
        return path;
    }
};

// One option a line as on the command line without the dashes; what each line
// gives, and the one error that names the file and the line.
TEST_F(gwpc_option_files, one_option_a_line_and_the_line_that_is_wrong) {
    struct row {
        const char* text;
        const char* error;  // "" when the file is taken; else the reason after "FILE:LINE: "
        int line;
    };
    const row rows[] = {
        {"# on the server\n\ncom1 tty:/dev/ttyUSB0\nrun myprog\nfrontend headless\n", "", 0},
        {"  com1   tty:/dev/ttyUSB0  \r\n\t# indented comment\r\n--mouse\r\n", "", 0},
        {"run \"echo /EXIT^M\"\n", "", 0},
        {"com1 ups\nbogus 1\n", "unknown option \"bogus\" (see --help)", 2},
        {"\n\n\ncom1\n", "com1 needs a value", 4},
        {"mouse yes\n", "mouse takes no value (\"yes\")", 1},
        {"com1 serial\n", "bad --com1 \"serial\"", 1},
        {"config other.conf\n", "config is for the command line only", 1},
        {"export data\n", "export is for the command line only", 1},
        {"help\n", "help is for the command line only", 1},
        {"-h\n", "unknown option \"-h\" (see --help)", 1},
        {"time 12\n", "--time takes virtual or real", 1},
        {"com1 ups # the simulated one\n", "bad --com1 \"ups # the simulated one\"", 1},
    };
    for (const row& r : rows) {
        std::string path = write("gwpc.conf", r.text);
        gwpc_options o;
        std::string error;
        bool taken = read_options_file(path, o, error);
        if (!*r.error) {
            EXPECT_TRUE(taken) << r.text << error;
            continue;
        }
        EXPECT_FALSE(taken) << r.text;
        // The whole message is compared here, unlike the prefix tests above, so the path, the line
        // number and the exact wording all count.
        EXPECT_EQ(error, path + ":" + std::to_string(r.line) + ": " + r.error) << r.text;
    }
    // What the lines set.
    gwpc_options o;
    std::string error;
    // The text goes in without a file, and "gwpc.conf" would show only in messages. Nothing is
    // settled here: the fields hold what the lines alone put there.
    ASSERT_TRUE(read_options_text("com1 tty:/dev/ttyUSB0\nrun myprog\nrun \"echo /EXIT^M\"\nnut 3493\n"
                                  "lpt1 file:/tmp/print out.txt\n",
                                  "gwpc.conf", o, error))
        << error;
    EXPECT_EQ(o.pc.com[0], "tty:/dev/ttyUSB0");
    // Run lines add up in the order of the file, where a second com1 line would replace the first.
    // The quotes around the second value are gone.
    EXPECT_EQ(o.pc.run_lines, (std::vector<std::string>{"myprog", "echo /EXIT^M"}));
    EXPECT_EQ(o.nut, "3493");
    EXPECT_EQ(o.pc.lpt[0], "file:/tmp/print out.txt");  // the rest of the line is the value
    EXPECT_TRUE(o.was_given("--com1"));
    // Files that are not option files, and one that others may change: its lines
    // start programs.
    std::string shared = write("shared.conf", "notify /tmp/anything\n");
    ::chmod(shared.c_str(), 0664);
    // The explicit length 9 takes in the eight characters of "com1 ups" and the zero byte; without
    // it the string would end before the zero. The group-writable file must stay last in the list,
    // because the check after the loop reads the error it leaves behind.
    for (const std::string& bad : {dir, dir + "/none.conf", write("nul.conf", std::string("com1 ups\0", 9)), shared}) {
        gwpc_options p;
        EXPECT_FALSE(read_options_file(bad, p, error)) << bad;
        EXPECT_EQ(error.rfind(bad + ": ", 0), 0u) << error;
    }
    EXPECT_NE(error.find("others than its owner may change it"), std::string::npos) << error;
    ::chmod(shared.c_str(), 0644);
    // The same file is taken once only its owner may write it, which shows that the mode and not
    // the contents caused the refusal.
    gwpc_options readable;
    EXPECT_TRUE(read_options_file(shared, readable, error)) << error;
}

// The default file when it is there, --config's instead, none with --no-config;
// the command line wins over the file, its --run lines over all of the file's.
TEST_F(gwpc_option_files, the_command_line_wins_over_the_file) {
    std::string def = write("default.conf", "com1 loop\ncpu 286\nrun myprog\nrun dir\nfrontend headless\n");
    std::string other = write("other.conf", "cpu 86\n");
    std::string broken = write("broken.conf", "cpu 87\n");
    struct row {
        std::vector<std::string> words;
        std::string default_file;
        const char* com1;
        cpu_model cpu;
        std::vector<std::string> run;
        // Looked for anywhere in the message; empty when the words are to be taken, and only then
        // are com1, cpu and run compared.
        const char* error;
    };
    const std::vector<std::string> file_runs{"myprog", "dir"};
    // Without a file, COM1 is ups:type0 and the CPU a 386, so those values show that a file was
    // not read. With --config the other file stands in place of the default one and is not laid
    // over it: COM1 falls back to ups:type0 although default.conf says loop. A --run on the
    // command line leaves just its own "dir", where adding to the file's lines would give myprog,
    // dir, dir.
    const row rows[] = {
        {{}, def, "loop", cpu_model::i286, file_runs, ""},
        {{"--cpu", "386"}, def, "loop", cpu_model::i386, file_runs, ""},
        {{"--run", "dir"}, def, "loop", cpu_model::i286, {"dir"}, ""},
        {{"--config", other}, def, "ups:type0", cpu_model::i8086, {}, ""},
        {{"--no-config"}, def, "ups:type0", cpu_model::i386, {}, ""},
        {{}, dir + "/absent.conf", "ups:type0", cpu_model::i386, {}, ""},
        {{}, "", "ups:type0", cpu_model::i386, {}, ""},
        {{"--config", broken}, def, "", cpu_model::i386, {}, ":1: unknown CPU"},
        {{"--config", dir + "/absent.conf"}, def, "", cpu_model::i386, {}, "absent.conf: No such file"},
        {{"--config", other, "--no-config"}, def, "", cpu_model::i386, {}, "--config and --no-config"},
        {{"--cpu", "87"}, broken, "", cpu_model::i386, {}, "unknown CPU \"87\""},  // the command line first
    };
    for (const row& r : rows) {
        gwpc_options o;
        std::string error;
        std::string shown;
        for (const std::string& w : r.words) shown += w + " ";
        bool taken = parse_options_and_file(r.words, r.default_file, o, error);
        if (*r.error) {
            EXPECT_FALSE(taken) << shown;
            // A search and not a prefix test, because errors about a file begin with its path in
            // the temporary directory.
            EXPECT_NE(error.find(r.error), std::string::npos) << shown << "-> " << error;
            continue;
        }
        ASSERT_TRUE(taken) << shown << error;
        EXPECT_EQ(o.pc.com[0], r.com1) << shown;
        EXPECT_EQ(o.pc.cpu, r.cpu) << shown;
        EXPECT_EQ(o.pc.run_lines, r.run) << shown;
    }
    // --help and --version read no file, not even a broken one.
    for (const char* word : {"--help", "--version"}) {
        gwpc_options o;
        std::string error;
        // The broken file is passed as the default, so reading it would fail as it does in the
        // table above.
        EXPECT_TRUE(parse_options_and_file({word}, broken, o, error)) << word << error;
    }
    // A file's frontend is given, and settles the rest as the command line's would.
    gwpc_options o;
    std::string error;
    ASSERT_TRUE(parse_options_and_file({}, def, o, error)) << error;
    EXPECT_EQ(o.frontend, frontend_kind::headless);
    EXPECT_EQ(o.pc.time, time_mode::virtual_time);
}

// The far end of a host line keeps the host's time: real time unless told, and
// told otherwise, one warning.
TEST(gwpc_options, a_host_line_runs_in_real_time_unless_told) {
    struct row {
        std::vector<std::string> args;
        time_mode time;
        bool warned;
    };
    // Lines that stay inside the simulation, such as modem and loop, leave headless in virtual
    // time; pty, tty, tcp and listen lead to the host and make it real. A warning comes only where
    // a host line meets a given --time virtual, and the given time is still kept.
    const row rows[] = {
        {{"--frontend", "headless"}, time_mode::virtual_time, false},
        {{"--frontend", "headless", "--com1", "modem", "--com2", "loop"}, time_mode::virtual_time, false},
        {{"--frontend", "headless", "--com1", "pty"}, time_mode::real_time, false},
        {{"--frontend", "headless", "--com2", "tty:/dev/ttyUSB0"}, time_mode::real_time, false},
        {{"--frontend", "headless", "--com3", "tcp:127.0.0.1:4000"}, time_mode::real_time, false},
        {{"--frontend", "headless", "--com4", "listen:4000"}, time_mode::real_time, false},
        {{"--frontend", "headless", "--com1", "pty", "--time", "virtual"}, time_mode::virtual_time, true},
        {{"--frontend", "headless", "--com1", "pty", "--time", "real"}, time_mode::real_time, false},
        {{"--frontend", "headless", "--time", "virtual"}, time_mode::virtual_time, false},
    };
    for (const row& r : rows) {
        gwpc_options o;
        std::string error;
        std::string shown;
        for (const std::string& a : r.args) shown += a + " ";
        ASSERT_TRUE(parse_options(r.args, o, error)) << shown << error;
        EXPECT_EQ(o.pc.time, r.time) << shown;
        // This has to be an ASSERT: the next check reads warnings[0], which does not exist when
        // the list is empty.
        ASSERT_EQ(o.warnings.size(), r.warned ? 1u : 0u) << shown;
        if (r.warned) {
            EXPECT_NE(o.warnings[0].find("COM1 is a host line (pty)"), std::string::npos) << o.warnings[0];
        }
    }
}

// The resident monitor's events on stderr where no frontend draws on the terminal, unless told.
TEST(gwpc_options, event_lines_headless_unless_told) {
    struct row {
        std::vector<std::string> args;
        bool event_log;
        const char* error;
    };
    // A command of nothing but a space counts as none for --notify. The last row gives --format
    // its default value and is still refused, so what counts is that the option was given and not
    // what it holds.
    const row rows[] = {
        {{"--frontend", "headless"}, true, ""},
        {{"--frontend", "headless", "--no-event-log"}, false, ""},
        {{"--frontend", "terminal"}, false, ""},
        {{"--frontend", "window", "--event-log"}, true, ""},
        {{"--frontend", "headless", "--notify", "/usr/local/bin/ups-event"}, true, ""},
        {{"--notify", " "}, false, "--notify needs a command"},
        {{"--export", "data", "--format", "json"}, false, ""},
        {{"--export", "log"}, false, "--export takes data, saved or events"},
        {{"--export", "data", "--format", "xml"}, false, "--format takes csv or json"},
        {{"--format", "csv"}, false, "--format needs --export"},
    };
    for (const row& r : rows) {
        gwpc_options o;
        std::string error;
        std::string shown;
        for (const std::string& a : r.args) shown += a + " ";
        bool taken = parse_options(r.args, o, error);
        if (*r.error) {
            EXPECT_FALSE(taken) << shown;
            EXPECT_EQ(error, r.error) << shown;
            continue;
        }
        ASSERT_TRUE(taken) << shown << error;
        // Rows with --export show only that the words are taken; their event_log column is not
        // compared.
        if (o.export_log.empty()) {
            EXPECT_EQ(o.event_log, r.event_log) << shown;
        }
    }
}

}  // namespace
}  // namespace pc
