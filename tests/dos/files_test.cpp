// Files, directories and devices through INT 21h, as a program calls them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/crt/stdio.h"
#include "tests/support/dos_calls.h"
#include "tests/support/test_pc.h"

namespace pc {
namespace {

using testing::at_prompt;
using testing::test_pc;
namespace call = testing::dos_call;

// Runs `body` as program T at the prompt; false with the reason when the PC fails.
::testing::AssertionResult run_program(test_pc& t, std::function<void()> body) {
    t.add_program("T", [body](int, char**) {
        body();
        return 0;
    });
    if (t.run(at_prompt({"t"})) != 0) return ::testing::AssertionFailure() << t.failure();
    return ::testing::AssertionSuccess();
}

std::string slurp(uint16_t h) {
    std::string all, part;
    while (call::read(h, 64, part) == 0 && !part.empty()) all += part;
    return all;
}

TEST(dos_files, create_write_seek_read_truncate_close) {
    test_pc t;
    std::string middle, whole;
    long end = 0, back = 0;
    ASSERT_TRUE(run_program(t, [&] {
        uint16_t h = 0;
        ASSERT_EQ(call::create("DATA.BIN", h), 0);
        uint16_t done = 0;
        EXPECT_EQ(call::write(h, "hello world", &done), 0);
        EXPECT_EQ(done, 11);
        EXPECT_EQ(call::seek(h, 0, 6), 6);
        EXPECT_EQ(call::read(h, 5, middle), 0);
        end = call::seek(h, 2, 0);
        back = call::seek(h, 1, -5);
        EXPECT_EQ(call::write(h, "WORLD"), 0);
        EXPECT_EQ(call::seek(h, 0, 0), 0);
        whole = slurp(h);
        // A write of nothing cuts the file where the pointer is.
        EXPECT_EQ(call::seek(h, 0, 5), 5);
        EXPECT_EQ(call::write(h, ""), 0);
        EXPECT_EQ(call::close(h), 0);
        EXPECT_EQ(call::close(h), dos::err_invalid_handle);
    }));
    EXPECT_EQ(middle, "world");
    EXPECT_EQ(end, 11);
    EXPECT_EQ(back, 6);
    EXPECT_EQ(whole, "hello WORLD");
    EXPECT_EQ(t.read_file("GRIDWARD/DATA.BIN"), "hello");
}

TEST(dos_files, open_mode_decides_which_direction_works) {
    struct row {
        uint8_t mode;
        int read_error, write_error;
        const char* after;
    };
    const row rows[] = {
        {0, 0, dos::err_access_denied, "abc"},
        {1, dos::err_access_denied, 0, "Xbc"},
        {2, 0, 0, "aXc"},  // the read moved the pointer past "a"
    };
    for (const row& r : rows) {
        test_pc t;
        testing::make_dirs(t.host(""), {"GRIDWARD"});
        t.write_file("GRIDWARD/F.TXT", "abc");
        int read_error = -1, write_error = -1;
        ASSERT_TRUE(run_program(t, [&] {
            uint16_t h = 0;
            ASSERT_EQ(call::open("F.TXT", r.mode, h), 0);
            std::string got;
            read_error = call::read(h, 1, got);
            write_error = call::write(h, "X");
            call::close(h);
        }));
        EXPECT_EQ(read_error, r.read_error) << "mode " << int(r.mode);
        EXPECT_EQ(write_error, r.write_error) << "mode " << int(r.mode);
        EXPECT_EQ(t.read_file("GRIDWARD/F.TXT"), r.after) << "mode " << int(r.mode);
    }
}

// Each call's DOS error, made from one program so that all run on one drive.
TEST(dos_files, errors_name_what_is_missing_or_refused) {
    test_pc t;
    testing::make_dirs(t.host(""), {"GRIDWARD", "GRIDWARD/FULL"});
    t.write_file("GRIDWARD/THERE.TXT", "x");
    t.write_file("GRIDWARD/FULL/IN.TXT", "z");
    struct row {
        const char* what;
        std::function<int()> call;
        int expected;
    };
    uint16_t h = 0;
    const std::vector<row> rows = {
        {"open a missing file", [&] { return call::open("NONE.TXT", 0, h); }, dos::err_file_not_found},
        {"open in a missing directory", [&] { return call::open("NODIR\\THERE.TXT", 0, h); },
         dos::err_path_not_found},
        {"open a directory", [&] { return call::open("FULL", 0, h); }, dos::err_access_denied},
        {"create in a missing directory", [&] { return call::create("NODIR\\NEW.TXT", h); },
         dos::err_path_not_found},
        {"create with a wildcard", [&] { return call::create("A*.TXT", h); }, dos::err_path_not_found},
        {"create new over a file", [&] { return call::error_of(call::with_name(0x5B, 0, "THERE.TXT")); },
         dos::err_file_exists},
        {"delete a missing file", [&] { return call::error_of(call::with_name(0x41, 0, "NONE.TXT")); },
         dos::err_file_not_found},
        {"delete in a missing directory", [&] { return call::error_of(call::with_name(0x41, 0, "NODIR\\X")); },
         dos::err_path_not_found},
        {"delete a directory", [&] { return call::error_of(call::with_name(0x41, 0, "FULL")); },
         dos::err_access_denied},
        {"read a handle never opened", [&] {
             std::string s;
             return call::read(12, 1, s);
         },
         dos::err_invalid_handle},
        {"close a handle past the table", [&] { return call::close(40); }, dos::err_invalid_handle},
        {"seek a handle never opened", [&] { return int(-call::seek(12, 0, 0)); }, dos::err_invalid_handle},
        {"attributes of a missing file", [&] { return call::error_of(call::with_name(0x43, 0, "NONE.TXT")); },
         dos::err_file_not_found},
        {"chdir to a missing directory", [&] { return call::error_of(call::with_name(0x3B, 0, "NODIR")); },
         dos::err_path_not_found},
        {"chdir to a file", [&] { return call::error_of(call::with_name(0x3B, 0, "THERE.TXT")); },
         dos::err_path_not_found},
        {"mkdir where a directory is", [&] { return call::error_of(call::with_name(0x39, 0, "FULL")); },
         dos::err_access_denied},
        {"mkdir in a missing directory", [&] { return call::error_of(call::with_name(0x39, 0, "NODIR\\SUB")); },
         dos::err_path_not_found},
        {"rmdir a directory with files", [&] { return call::error_of(call::with_name(0x3A, 0, "FULL")); },
         dos::err_access_denied},
        {"rmdir a missing directory", [&] { return call::error_of(call::with_name(0x3A, 0, "NODIR")); },
         dos::err_path_not_found},
        {"rmdir a file", [&] { return call::error_of(call::with_name(0x3A, 0, "THERE.TXT")); },
         dos::err_path_not_found},
        {"another drive", [&] { return call::open("A:\\THERE.TXT", 0, h); }, dos::err_invalid_drive},
        // A device answers to its name everywhere: nothing can be made by it.
        {"mkdir by a device's name", [&] { return call::error_of(call::with_name(0x39, 0, "FULL\\CON")); },
         dos::err_access_denied},
        {"mkdir by a device's name with an extension",
         [&] { return call::error_of(call::with_name(0x39, 0, "LPT1.DIR")); }, dos::err_access_denied},
        {"rename to a device's name", [&] { return call::rename("THERE.TXT", "AUX.TXT"); }, dos::err_access_denied},
    };
    std::vector<int> got;
    ASSERT_TRUE(run_program(t, [&] {
        for (const row& r : rows) got.push_back(r.call());
    }));
    ASSERT_EQ(got.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(got[i], rows[i].expected) << rows[i].what;
    EXPECT_TRUE(t.exists("GRIDWARD/FULL/IN.TXT"));
    EXPECT_TRUE(t.exists("GRIDWARD/THERE.TXT"));
    EXPECT_FALSE(t.exists("GRIDWARD/FULL/CON"));
    EXPECT_FALSE(t.exists("GRIDWARD/LPT1.DIR"));
}

TEST(dos_files, rename_moves_and_refuses_an_existing_target) {
    test_pc t;
    testing::make_dirs(t.host(""), {"GRIDWARD", "GRIDWARD/SUB"});
    t.write_file("GRIDWARD/A.TXT", "a");
    t.write_file("GRIDWARD/B.TXT", "b");
    auto rename = [](const std::string& from, const std::string& to) { return call::rename(from, to); };
    std::vector<int> got;
    ASSERT_TRUE(run_program(t, [&] {
        got.push_back(rename("A.TXT", "B.TXT"));
        got.push_back(rename("NONE.TXT", "C.TXT"));
        got.push_back(rename("A.TXT", "NODIR\\A.TXT"));
        got.push_back(rename("a.txt", "sub\\moved.txt"));
        got.push_back(rename("B.TXT", "C.TXT"));
    }));
    EXPECT_EQ(got, (std::vector<int>{dos::err_access_denied, dos::err_file_not_found, dos::err_path_not_found, 0, 0}));
    EXPECT_FALSE(t.exists("GRIDWARD/A.TXT"));
    EXPECT_EQ(t.read_file("GRIDWARD/SUB/MOVED.TXT"), "a");
    EXPECT_EQ(t.read_file("GRIDWARD/C.TXT"), "b");
}

// A read-only file: opening it to write is refused with "access denied" and no
// critical error, as DOS refuses it; reading, and clearing the attribute, work.
TEST(dos_files, read_only_attribute_and_the_critical_error_on_write) {
    test_pc t;
    testing::make_dirs(t.host(""), {"GRIDWARD"});
    t.write_file("GRIDWARD/RO.TXT", "keep");
    struct seen {
        int calls = 0;
        uint8_t ah = 0, di = 0, critical_flag = 0;
    } handler;
    uint8_t flag_outside = 0xFF;
    uint16_t before = 0, after_set = 0, after_clear = 0;
    int write_open = -1, read_open = -1, create = -1, remove = -1, after_clear_open = -1;
    ASSERT_TRUE(run_program(t, [&] {
        far_ptr busy = call::in_dos_address();
        flag_outside = crt::peekb(busy.seg, uint16_t(busy.off - 1));
        crt::setvect(0x24, crt::interrupt_handler([&handler, busy](regs& r) {
            ++handler.calls;
            handler.ah = r.ah;
            handler.di = uint8_t(r.di);
            handler.critical_flag = crt::peekb(busy.seg, uint16_t(busy.off - 1));
            r.al = 3;  // fail
        }));
        before = call::with_name(0x43, 0, "RO.TXT").cx;
        call::with_name(0x43, 1, "RO.TXT", dos::attr_read_only);
        after_set = call::with_name(0x43, 0, "RO.TXT").cx;
        uint16_t h = 0;
        write_open = call::open("RO.TXT", 2, h);
        read_open = call::open("RO.TXT", 0, h);
        if (read_open == 0) call::close(h);
        create = call::create("RO.TXT", h);
        remove = call::error_of(call::with_name(0x41, 0, "RO.TXT"));
        call::with_name(0x43, 1, "RO.TXT", 0);
        after_clear = call::with_name(0x43, 0, "RO.TXT").cx;
        after_clear_open = call::open("RO.TXT", 1, h);
        if (after_clear_open == 0) call::close(h);
    }));
    EXPECT_EQ(before & dos::attr_read_only, 0);
    EXPECT_EQ(after_set & dos::attr_read_only, dos::attr_read_only);
    EXPECT_EQ(write_open, dos::err_access_denied);
    EXPECT_EQ(handler.calls, 0) << "no critical error for a read-only file";
    EXPECT_EQ(flag_outside, 0);
    EXPECT_EQ(read_open, 0);
    EXPECT_EQ(create, dos::err_access_denied);
    EXPECT_EQ(remove, dos::err_access_denied);
    EXPECT_EQ(after_clear & dos::attr_read_only, 0);
    EXPECT_EQ(after_clear_open, 0);
    EXPECT_EQ(t.read_file("GRIDWARD/RO.TXT"), "keep");
}

struct found_file {
    std::string name;
    uint8_t attributes;
    uint32_t size;
};

// Find first/next into the DTA at `dta`; the names found, or the error of the first call.
std::vector<found_file> find_all(const std::string& pattern, uint16_t attributes, far_ptr dta, int& error) {
    regs r;
    r.ah = 0x1A;
    r.ds = dta.seg;
    r.dx = dta.off;
    call::call(r);
    std::vector<found_file> out;
    r = call::with_name(0x4E, 0, pattern, attributes);
    error = call::error_of(r);
    while (!r.carry()) {
        char name[13] = {};
        crt::movedata_from(name, dta + 30, 12);
        uint32_t size = crt::peek(dta.seg, uint16_t(dta.off + 26)) |
                        (uint32_t(crt::peek(dta.seg, uint16_t(dta.off + 28))) << 16);
        out.push_back({name, crt::peekb(dta.seg, uint16_t(dta.off + 21)), size});
        regs next;
        next.ah = 0x4F;
        r = call::call(next);
        if (r.carry()) {
            EXPECT_EQ(r.ax, dos::err_no_more_files);
        }
    }
    return out;
}

std::string names(const std::vector<found_file>& files) {
    std::string s;
    for (auto& f : files) s += (s.empty() ? "" : " ") + f.name;
    return s;
}

TEST(dos_files, find_first_and_next_match_wildcards_and_attributes) {
    test_pc t;
    testing::make_dirs(t.host(""), {"GRIDWARD", "GRIDWARD/FIND", "GRIDWARD/FIND/SUB"});
    for (const char* f : {"A.TXT", "B.TXT", "AB.TXT", "C.DAT", "README"})
        t.write_file(std::string("GRIDWARD/FIND/") + f, f);
    t.write_file("GRIDWARD/FIND/SUB/IN.TXT", "12345");
    struct row {
        const char* pattern;
        uint16_t attributes;
        const char* expected;
    };
    const row rows[] = {
        {"FIND\\*.TXT", 0, "A.TXT AB.TXT B.TXT"},
        {"FIND\\?.TXT", 0, "A.TXT B.TXT"},
        {"find\\a*.*", 0, "A.TXT AB.TXT"},
        {"FIND\\*.*", 0, "A.TXT AB.TXT B.TXT C.DAT README"},
        {"FIND\\*.*", dos::attr_directory, ". .. A.TXT AB.TXT B.TXT C.DAT README SUB"},
        {"FIND\\*", 0, "README"},
        {"FIND\\SUB\\*.*", dos::attr_directory, ". .. IN.TXT"},
        {"C:\\GRIDWARD\\FIND\\SUB\\IN.TXT", 0, "IN.TXT"},
    };
    std::vector<std::string> got;
    std::vector<found_file> sub;
    int missing_dir = 0, no_match = 0, error = 0;
    ASSERT_TRUE(run_program(t, [&] {
        far_ptr dta = call::area(call::data_at);
        for (const row& r : rows) got.push_back(names(find_all(r.pattern, r.attributes, dta, error)));
        sub = find_all("FIND\\SUB\\*.*", dos::attr_directory, dta, error);
        find_all("NODIR\\*.*", 0, dta, missing_dir);
        find_all("FIND\\*.XYZ", 0, dta, no_match);
    }));
    ASSERT_EQ(got.size(), std::size(rows));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], rows[i].expected) << rows[i].pattern;
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_EQ(sub[0].attributes & dos::attr_directory, dos::attr_directory);
    EXPECT_EQ(sub[2].size, 5u);
    EXPECT_EQ(missing_dir, dos::err_path_not_found);
    EXPECT_TRUE(no_match == dos::err_file_not_found || no_match == dos::err_no_more_files) << no_match;
}

// A search lives in its DTA: a walk down a tree with one DTA a level must come
// back to where the outer search stood.
TEST(dos_files, searches_with_their_own_dta_do_not_disturb_each_other) {
    test_pc t;
    testing::make_dirs(t.host(""), {"GRIDWARD", "GRIDWARD/TREE", "GRIDWARD/TREE/X", "GRIDWARD/TREE/Y"});
    t.write_file("GRIDWARD/TREE/X/X1", "");
    t.write_file("GRIDWARD/TREE/X/X2", "");
    t.write_file("GRIDWARD/TREE/Y/Y1", "");
    t.write_file("GRIDWARD/TREE/Z", "");
    std::string walk;
    ASSERT_TRUE(run_program(t, [&] {
        std::function<void(const std::string&, uint16_t)> visit = [&](const std::string& dir, uint16_t dta_off) {
            far_ptr dta = call::area(dta_off);
            regs r;
            r.ah = 0x1A;
            r.ds = dta.seg;
            r.dx = dta.off;
            call::call(r);
            r = call::with_name(0x4E, 0, dir + "\\*.*", dos::attr_directory);
            while (!r.carry()) {
                char name[13] = {};
                crt::movedata_from(name, dta + 30, 12);
                std::string n = name;
                bool is_dir = crt::peekb(dta.seg, uint16_t(dta.off + 21)) & dos::attr_directory;
                if (n != "." && n != "..") {
                    walk += dir + "\\" + n + " ";
                    if (is_dir) {
                        visit(dir + "\\" + n, uint16_t(dta_off + 0x40));
                        regs back;
                        back.ah = 0x1A;
                        back.ds = dta.seg;
                        back.dx = dta.off;
                        call::call(back);
                    }
                }
                regs next;
                next.ah = 0x4F;
                r = call::call(next);
            }
        };
        visit("TREE", call::data_at);
    }));
    EXPECT_EQ(walk, "TREE\\X TREE\\X\\X1 TREE\\X\\X2 TREE\\Y TREE\\Y\\Y1 TREE\\Z ");
}

TEST(dos_files, directories_made_entered_and_removed) {
    test_pc t;
    std::vector<int> errors;
    std::string inside, after;
    ASSERT_TRUE(run_program(t, [&] {
        auto cwd = [] {
            far_ptr buf = call::area(call::data_at);
            regs r;
            r.ah = 0x47;
            r.dl = 0;
            r.ds = buf.seg;
            r.si = buf.off;
            call::call(r);
            char s[65] = {};
            crt::movedata_from(s, buf, 64);
            return std::string(s);
        };
        errors.push_back(call::error_of(call::with_name(0x39, 0, "NEWDIR")));
        errors.push_back(call::error_of(call::with_name(0x3B, 0, "newdir")));
        inside = cwd();
        errors.push_back(call::error_of(call::with_name(0x3A, 0, "\\GRIDWARD\\NEWDIR")));
        uint16_t h = 0;
        errors.push_back(call::create("IN.TXT", h));
        call::close(h);
        errors.push_back(call::error_of(call::with_name(0x3B, 0, "..")));
        errors.push_back(call::error_of(call::with_name(0x41, 0, "NEWDIR\\IN.TXT")));
        errors.push_back(call::error_of(call::with_name(0x3A, 0, "NEWDIR")));
        after = cwd();
    }));
    EXPECT_EQ(errors, (std::vector<int>{0, 0, dos::err_current_directory, 0, 0, 0, 0}));
    EXPECT_EQ(inside, "GRIDWARD\\NEWDIR");
    EXPECT_EQ(after, "GRIDWARD");
    EXPECT_FALSE(t.exists("GRIDWARD/NEWDIR"));
}

TEST(dos_files, handles_run_out_and_come_back) {
    test_pc t;
    std::vector<int> opened;
    int after_close = -1, devices_failed = 0;
    t.add_program("T", [&](int, char**) {
        // Left open on purpose: DOS closes them when the program ends.
        int n = 0;
        uint16_t h = 0, last = 0;
        while (call::open("C:\\AUTOEXEC.BAT", 0, h) == 0) {
            last = h;
            ++n;
        }
        opened.push_back(n);
        call::close(last);
        after_close = call::open("C:\\AUTOEXEC.BAT", 0, h);
        return 0;
    });
    t.add_program("DEVS", [&](int, char**) {
        for (int i = 0; i < 100; ++i) {
            uint16_t h = 0;
            if (call::open(i % 2 ? "NUL" : "CON", 2, h) != 0) ++devices_failed;
            else call::close(h);
        }
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"t", "t", "t", "devs", "t"})), 0) << t.failure();
    // Twenty handles a program, five of them taken by the standard devices.
    EXPECT_EQ(opened, (std::vector<int>{15, 15, 15, 15}));
    EXPECT_EQ(after_close, 0);
    EXPECT_EQ(devices_failed, 0);
}

TEST(dos_files, duplicated_handles_share_the_file_pointer) {
    test_pc t;
    int same = -1;
    ASSERT_TRUE(run_program(t, [&] {
        uint16_t h = 0;
        call::create("DUP.TXT", h);
        regs r;
        r.ah = 0x45;
        r.bx = h;
        r = call::call(r);
        uint16_t copy = r.ax;
        call::write(h, "ab");
        call::write(copy, "cd");
        call::close(h);
        call::write(copy, "ef");
        // Forcing a handle onto itself leaves it as it was.
        r.ah = 0x46;
        r.bx = copy;
        r.cx = copy;
        same = call::error_of(call::call(r));
        call::write(copy, "gh");
        call::close(copy);
    }));
    EXPECT_EQ(same, 0);
    EXPECT_EQ(t.read_file("GRIDWARD/DUP.TXT"), "abcdefgh");
}

TEST(dos_files, force_duplicate_sends_standard_output_to_a_file) {
    test_pc t;
    ASSERT_TRUE(run_program(t, [&] {
        uint16_t h = 0;
        call::create("OUT.TXT", h);
        regs r;
        r.ah = 0x45;
        r.bx = 1;
        uint16_t saved = call::call(r).ax;
        r.ah = 0x46;
        r.bx = h;
        r.cx = 1;
        call::call(r);
        crt::printf("to the file\n");
        r.ah = 0x46;
        r.bx = saved;
        r.cx = 1;
        call::call(r);
        call::close(saved);
        call::close(h);
        crt::printf("to the screen\n");
    }));
    EXPECT_EQ(t.read_file("GRIDWARD/OUT.TXT"), "to the file\r\n");
    std::string screen = t.pc().screen_text();
    EXPECT_NE(screen.find("to the screen"), std::string::npos);
    EXPECT_EQ(screen.find("to the file"), std::string::npos);
}

TEST(dos_files, devices_answer_to_their_names_anywhere) {
    // The printer's file is beside drive C:, not on it.
    test_pc t([](pc_config& c) { c.lpt[0] = "file:" + c.drive_dir + "/../PRINTED"; });
    std::string from_nul = "?";
    uint16_t con_info = 0, file_info = 0;
    ASSERT_TRUE(run_program(t, [&] {
        uint16_t h = 0;
        if (call::open("C:\\GRIDWARD\\NUL.TXT", 2, h) == 0) {
            call::write(h, "lost");
            call::read(h, 10, from_nul);
            call::close(h);
        }
        if (call::open("con", 1, h) == 0) {
            call::write(h, "on the console");
            regs r;
            r.ax = 0x4400;
            r.bx = h;
            con_info = call::call(r).dx;
            call::close(h);
        }
        if (call::open("\\PRN", 1, h) == 0) {
            call::write(h, "printed");
            call::close(h);
        }
        if (call::open("LPT1.DAT", 1, h) == 0) {
            call::write(h, " twice");
            call::close(h);
        }
        call::open("C:\\AUTOEXEC.BAT", 0, h);
        regs r;
        r.ax = 0x4400;
        r.bx = h;
        file_info = call::call(r).dx;
        call::close(h);
    }));
    EXPECT_EQ(from_nul, "");
    EXPECT_NE(t.pc().screen_text().find("on the console"), std::string::npos);
    EXPECT_EQ(con_info & 0x80, 0x80) << "a character device";
    EXPECT_EQ(file_info & 0x80, 0) << "a file";
    EXPECT_FALSE(t.exists("GRIDWARD/NUL.TXT"));
    EXPECT_FALSE(t.exists("PRN"));
    EXPECT_EQ(t.read_file("../PRINTED"), "printed twice");
}

}  // namespace
}  // namespace pc
