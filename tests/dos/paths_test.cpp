// Whatever name a program gives, DOS stays inside drive C:'s directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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

TEST(dos_paths, no_name_leads_outside_the_drive) {
    test_pc t;
    // Beside the drive's directory: what an escape would reach.
    testing::make_dirs(t.root(), {"OUTSIDE", "C/GRIDWARD"});
    t.write_file("../SECRET.TXT", "secret");
    ::symlink((t.root() + "/OUTSIDE").c_str(), t.host("GRIDWARD/OUT").c_str());
    ::symlink((t.root() + "/OUTSIDE/NEW.TXT").c_str(), t.host("GRIDWARD/DANGLE.TXT").c_str());
    struct row {
        const char* name;
        const char* mode;
        int error;  // what INT 21h says to the same name
    };
    const row rows[] = {
        {"..\\..\\..\\etc\\passwd", "r", dos::err_path_not_found},
        {"\\..\\SECRET.TXT", "r", dos::err_path_not_found},
        {"C:..\\..\\SECRET.TXT", "r", dos::err_path_not_found},
        {"..\\..\\ESCAPE.TXT", "w", dos::err_path_not_found},
        {"\\..\\ESCAPE.TXT", "w", dos::err_path_not_found},
        {"../../ESCAPE.TXT", "w", dos::err_path_not_found},
        {"/etc/passwd", "r", dos::err_path_not_found},
        {"OUT\\NEW.TXT", "w", dos::err_access_denied},
        {"DANGLE.TXT", "w", dos::err_access_denied},
    };
    std::vector<bool> opened;
    std::vector<int> errors;
    int mkdir_out = 0, mkdir_up = 0;
    t.add_program("T", [&](int, char**) {
        for (const row& r : rows) {
            crt::FILE* f = crt::fopen(r.name, r.mode);
            opened.push_back(f != nullptr);
            if (f) crt::fclose(f);
            uint16_t h = 0;
            errors.push_back(*r.mode == 'w' ? call::create(r.name, h) : call::open(r.name, 0, h));
        }
        mkdir_out = call::error_of(call::with_name(0x39, 0, "OUT\\DIR"));
        mkdir_up = call::error_of(call::with_name(0x39, 0, "..\\..\\DIR"));
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"t"})), 0) << t.failure();
    ASSERT_EQ(errors.size(), std::size(rows));
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_FALSE(opened[i]) << rows[i].name;
        EXPECT_EQ(errors[i], rows[i].error) << rows[i].name;
    }
    EXPECT_EQ(mkdir_out, dos::err_access_denied);
    EXPECT_EQ(mkdir_up, dos::err_path_not_found);
    for (const char* outside : {"ESCAPE.TXT", "OUTSIDE/NEW.TXT", "OUTSIDE/DIR", "DIR", "../ESCAPE.TXT"})
        EXPECT_NE(::access((t.root() + "/" + outside).c_str(), F_OK), 0) << outside;
}

TEST(dos_paths, serial_devices_blanks_in_names_and_directories_past_64_characters) {
    test_pc t;
    // 13 parts of "\ABCD": 65 characters, one past what DOS keeps for a directory.
    std::string deep_host, deep_dos, at_64;
    for (int i = 0; i < 13; ++i) {
        deep_host += (i ? "/" : "") + std::string("ABCD");
        deep_dos += "\\ABCD";
    }
    at_64 = deep_dos.substr(0, 60) + "\\XYZ";  // 64 characters
    std::filesystem::create_directories(t.host(deep_host));
    struct row {
        const char* what;
        std::function<int()> call;
        int error;
    };
    uint16_t h = 0;
    const std::vector<row> rows = {
        {"COM1 is a device", [&] { return call::create("COM1", h) || call::write(h, "AT\r") || call::close(h); }, 0},
        {"COM4 anywhere, with an extension", [&] { return call::create("\\ABCD\\COM4.TXT", h) || call::close(h); }, 0},
        {"AUX", [&] { return call::open("AUX", 2, h) || call::close(h); }, 0},
        {"a blank inside a name", [&] { return call::create("MY FILE.TXT", h); }, dos::err_path_not_found},
        {"a blank inside an extension", [&] { return call::create("FILE.T T", h); }, dos::err_path_not_found},
        {"a directory of 64 characters is made",
         [&] { return call::error_of(call::with_name(0x39, 0, at_64)); }, 0},
        {"one of 65 is not", [&] { return call::error_of(call::with_name(0x39, 0, deep_dos.substr(0, 60) + "\\WXYZ")); },
         dos::err_path_not_found},
        {"nor is it entered", [&] { return call::error_of(call::with_name(0x3B, 0, deep_dos)); }, dos::err_path_not_found},
        {"nor reached through", [&] { return call::create(deep_dos + "\\F.TXT", h); }, dos::err_path_not_found},
    };
    std::vector<int> errors;
    t.add_program("T", [&](int, char**) {
        for (const row& r : rows) errors.push_back(r.call());
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"t"})), 0) << t.failure();
    ASSERT_EQ(errors.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(errors[i], rows[i].error) << rows[i].what;
    EXPECT_FALSE(t.exists("COM1"));
    EXPECT_FALSE(t.exists("ABCD/COM4.TXT"));
    std::string made = at_64.substr(1);
    for (char& c : made)
        if (c == '\\') c = '/';
    EXPECT_TRUE(t.exists(made));
}

// "C:\GRIDWARD\\X.TXT" has an empty part: DOS answers "path not found" to every
// call that takes it, and nothing is made; one backslash is the same path working.
TEST(dos_paths, a_path_with_an_empty_part_is_not_found) {
    test_pc t;
    testing::make_dirs(t.root(), {"C/GRIDWARD"});
    t.write_file("GRIDWARD/OLD.TXT", "old");
    uint16_t h = 0;
    struct row {
        const char* what;
        std::function<int(const std::string& sep)> call;
    };
    // A name in C:\GRIDWARD after the separator `sep`.
    auto in = [](const std::string& sep, const char* name) { return "C:\\GRIDWARD" + sep + name; };
    auto closed = [](int error, uint16_t handle) { return error ? error : call::close(handle); };
    auto by_name = [](uint8_t ah, const std::string& name) { return call::error_of(call::with_name(ah, 0, name)); };
    const std::vector<row> rows = {
        {"create", [&](const std::string& sep) { return closed(call::create(in(sep, "X.TXT"), h), h); }},
        {"open", [&](const std::string& sep) { return closed(call::open(in(sep, "OLD.TXT"), 0, h), h); }},
        {"make a directory", [&](const std::string& sep) { return by_name(0x39, in(sep, "SUB")); }},
        {"enter it", [&](const std::string& sep) { return by_name(0x3B, in(sep, "SUB")); }},
        {"attributes", [&](const std::string& sep) { return by_name(0x43, in(sep, "OLD.TXT")); }},
        {"rename", [&](const std::string& sep) { return call::rename(in(sep, "X.TXT"), in(sep, "Y.TXT")); }},
        {"delete", [&](const std::string& sep) { return by_name(0x41, in(sep, "Y.TXT")); }},
    };
    std::vector<int> doubled, single;
    t.add_program("T", [&](int, char**) {
        for (const row& r : rows) doubled.push_back(r.call("\\\\"));
        for (const row& r : rows) single.push_back(r.call("\\"));
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"t"})), 0) << t.failure();
    ASSERT_EQ(doubled.size(), rows.size());
    ASSERT_EQ(single.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(doubled[i], dos::err_path_not_found) << rows[i].what;
        EXPECT_EQ(single[i], 0) << rows[i].what;
    }
    EXPECT_TRUE(t.exists("GRIDWARD/SUB"));
    EXPECT_FALSE(t.exists("GRIDWARD/X.TXT"));
    EXPECT_FALSE(t.exists("GRIDWARD/Y.TXT")) << "renamed from X.TXT and deleted";
    EXPECT_EQ(t.read_file("GRIDWARD/OLD.TXT"), "old");
}

TEST(dos_paths, true_name_is_one_spelling_for_many) {
    test_pc t;
    std::vector<std::string> names;
    int other_drive = 0;
    t.add_program("T", [&](int, char**) {
        auto true_name = [](const std::string& name, int& error) {
            far_ptr in = call::area(call::name_at), out = call::area(call::data_at);
            crt::movedata_to(in, name.c_str(), uint16_t(name.size() + 1));
            regs r;
            r.ah = 0x60;
            r.ds = in.seg;
            r.si = in.off;
            r.es = out.seg;
            r.di = out.off;
            error = call::error_of(call::call(r));
            char buf[129] = {};
            crt::movedata_from(buf, out, 128);
            return std::string(buf);
        };
        int error = 0;
        for (const char* n : {"a.txt", "..\\GRIDWARD\\.\\A.TXT", "c:/gridward/a.txt", "\\GRIDWARD\\longername.txt"})
            names.push_back(true_name(n, error));
        true_name("A:X", other_drive);
        return 0;
    });
    ASSERT_EQ(t.run(at_prompt({"t"})), 0) << t.failure();
    EXPECT_EQ(names, (std::vector<std::string>{"C:\\GRIDWARD\\A.TXT", "C:\\GRIDWARD\\A.TXT", "C:\\GRIDWARD\\A.TXT",
                                               "C:\\GRIDWARD\\LONGERNA.TXT"}));
    EXPECT_EQ(other_drive, dos::err_invalid_drive);
}

}  // namespace
}  // namespace pc
