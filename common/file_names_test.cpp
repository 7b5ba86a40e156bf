#include "common/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(file_names, the_program_directory_is_the_start_path_up_to_its_last_backslash_in_upper_case) {
    struct row {
        const char* start_path;
        int size;
        const char* dir;
    };
    const row rows[] = {
        {"C:\\GRIDWARD\\GRIDWARD.EXE", 80, "C:\\GRIDWARD\\"},
        {"c:\\gridward\\gwlog.exe", 80, "C:\\GRIDWARD\\"},
        {"GWLOG.EXE", 80, ""},                    // no backslash
        {"C:\\GRIDWARD\\GWLOG.EXE", 13, "C:\\GRIDWARD\\"},  // 12 characters and the NUL
        {"C:\\GRIDWARD\\GWLOG.EXE", 12, ""},      // one byte short
    };
    for (const row& r : rows) {
        char out[80] = "junk";
        program_directory(r.start_path, out, r.size);
        EXPECT_STREQ(out, r.dir) << r.start_path << " in " << r.size;
    }
}

TEST(file_names, a_path_is_built_only_when_it_fits_with_its_nul) {
    struct row {
        const char* name;
        const char* extension;
        int size;
        int fits;
        const char* path;
    };
    const row rows[] = {
        {cnf_file_name, "", 96, 1, "C:\\GW\\GRIDWARD.CNF"},
        {"SHUTDOWN", macro_file_extension, 96, 1, "C:\\GW\\SHUTDOWN.GWM"},
        {cnf_file_name, "", 19, 1, "C:\\GW\\GRIDWARD.CNF"},  // 18 characters and the NUL
        {cnf_file_name, "", 18, 0, ""},
        {"SHUTDOWN", macro_file_extension, 18, 0, ""},
    };
    for (const row& r : rows) {
        char out[96] = "junk";
        EXPECT_EQ(program_path(out, r.size, "C:\\GW\\", r.name, r.extension), r.fits) << r.name << r.size;
        EXPECT_STREQ(out, r.path) << r.name << " in " << r.size;
    }
}

TEST(file_names, dos_device_names_are_known_in_any_case_with_any_extension_and_after_a_directory) {
    struct row {
        const char* name;
        int device;
    };
    const row rows[] = {
        {"CON", 1},         {"aux", 1},          {"Prn", 1},         {"nul", 1},        {"COM1", 1},
        {"com4", 1},        {"LPT1", 1},         {"lpt3", 1},        {"CLOCK$", 1},     {"clock$", 1},
        {"CON.TXT", 1},     {"aux.pcx", 1},      {"COM2.GWM", 1},    {"NUL.", 1},       {"CON  .TXT", 1},
        {"C:\\GW\\PRN.TXT", 1}, {"C:LPT2", 1}, {"dir/COM3", 1},
        {"", 0},            {"CONFIG", 0},       {"CO", 0},          {"COM5", 0},       {"COM0", 0},
        {"LPT4", 0},        {"AUXX", 0},         {"XCON", 0},        {"CLOCK", 0},      {"PRN1", 0},
        {"SESSION", 0},     {"CON\\X.TXT", 0}, {"COM1X.TXT", 0},   {" CON", 0},
    };
    for (const row& r : rows) EXPECT_EQ(dos_device_name(r.name), r.device) << r.name;
}

}  // namespace
