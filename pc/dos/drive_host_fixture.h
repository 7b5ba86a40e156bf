#pragma once
// What the drive's tests share: a drive on a fresh host directory, and a look at
// the host paths behind DOS names, which only the drive itself sees.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "pc/dos/drive.h"

namespace pc::dos {

struct drive_peer {
    static int host_path(const drive& d, std::string_view dos, bool must_exist, std::string& out) {
        return d.host_path(dos, must_exist, out);
    }
};

namespace fs = std::filesystem;

// Sets a host file's modification time to 2001-09-09 10:11:12 local time.
inline void set_known_time(const fs::path& file) {
    tm t{};
    t.tm_year = 2001 - 1900;
    t.tm_mon = 8;
    t.tm_mday = 9;
    t.tm_hour = 10;
    t.tm_min = 11;
    t.tm_sec = 12;
    t.tm_isdst = -1;
    time_t when = mktime(&t);
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// A drive in base/c, with base/c2 beside it: a sibling whose name starts like
// the root's, outside the drive all the same.
struct drive_host : ::testing::Test {
    fs::path base, root;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "drive_test.XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        base = tmpl;
        root = base / "c";
        fs::create_directories(root / "Docs");
        fs::create_directories(base / "c2");
        write("Docs/ReadMe.Txt", "hello");
        write("LongFileName.txt", "x");
        write("etc/passwd", "not the host's");
        write("../c2/SECRET.TXT", "secret");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base, ec);  // does not follow the links made by the tests
    }

    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    void link(const std::string& rel, const fs::path& target) { fs::create_symlink(target, root / rel); }
    std::string host(const std::string& rel) const { return fs::canonical(root).string() + "/" + rel; }

    static std::string contents(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every entry under `dir` (links not followed) with its kind, permissions and
    // contents: whatever a change would alter.
    static std::string snapshot(const fs::path& dir) {
        std::set<std::string> lines;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            fs::file_status st = e.symlink_status();
            std::string line = fs::relative(e.path(), dir).string() + " " + std::to_string(int(st.type())) + " " +
                               std::to_string(int(st.permissions()));
            if (st.type() == fs::file_type::regular) line += " " + contents(e.path());
            lines.insert(line);
        }
        std::string s;
        for (const std::string& l : lines) s += l + "\n";
        return s;
    }
};

}  // namespace pc::dos
