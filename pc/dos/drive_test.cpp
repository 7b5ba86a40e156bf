/*
 * Checks how a DOS name becomes a host file. canonical() first turns typed text and a current
 * directory into a full upper-case path, by the text alone; host_path(), reached through
 * drive_peer, then matches that path part by part with what is on the host and refuses links that
 * lead out of the drive. The listing tests ask the reverse, which host entries are visible and
 * under what names, and the two have to agree. Packing of dates and times is tested apart, without
 * a drive. Most tests are tables of rows, run in a loop that names the row when it fails.
 */
#include "pc/dos/drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "pc/dos/drive_host_fixture.h"

namespace pc::dos {

namespace {

// Works on text only: the paths need not exist. The rows fix the order of ideas as well: a path
// starting with a separator ignores the current directory, while others are appended to it.
TEST(drive_paths, canonical_forms) {
    struct row {
        const char* path;
        const char* cwd;
        bool wildcards;
        int err;
        // The path expected on success; for an error the output is not compared.
        const char* out;
    };
    // "..\x" from \A\B drops B and adds X, giving \A\X. Going above the root is an error and does
    // not stop at the root, so "..\.." from \DOCS fails at its second step. "LongFileName.text"
    // has its name cut to 8 characters and its extension to 3: LONGFILE.TEX.
    const row rows[] = {
        {"foo.txt", "\\", false, err_none, "\\FOO.TXT"},
        {"foo.txt", "\\DIR\\SUB", false, err_none, "\\DIR\\SUB\\FOO.TXT"},
        {"\\a\\b", "\\DIR", false, err_none, "\\A\\B"},
        {"/a/b/c.d", "\\", false, err_none, "\\A\\B\\C.D"},
        {"a\\b\\", "\\", false, err_none, "\\A\\B"},
        // An empty part is no path, wherever it stands.
        {"a\\\\b", "\\", false, err_path_not_found, ""},
        {"C:\\PROGRAMS\\\\X.TXT", "\\", false, err_path_not_found, ""},
        {"\\\\X.TXT", "\\", false, err_path_not_found, ""},
        {"C:/a//b", "\\", false, err_path_not_found, ""},
        {"a\\/b", "\\", false, err_path_not_found, ""},
        {"a\\\\", "\\", false, err_path_not_found, ""},
        {"\\", "\\DIR", false, err_none, "\\"},
        {"..\\x", "\\A\\B", false, err_none, "\\A\\X"},
        {".\\x\\.", "\\A", false, err_none, "\\A\\X"},
        {"..", "\\A", false, err_none, "\\"},
        {"..", "\\", false, err_path_not_found, ""},
        {"\\..\\x", "\\A", false, err_path_not_found, ""},
        {"a\\..\\..\\b", "\\", false, err_path_not_found, ""},
        {"..\\..\\etc\\passwd", "\\DOCS", false, err_path_not_found, ""},
        {"...", "\\A", false, err_path_not_found, ""},
        // 8.3 as DOS cuts it: each field separately, trailing blanks are padding.
        {"LongFileName.text", "\\", false, err_none, "\\LONGFILE.TEX"},
        {"abcdefghij\\x", "\\", false, err_none, "\\ABCDEFGH\\X"},
        {"foo .c", "\\", false, err_none, "\\FOO.C"},
        {"foo.", "\\", false, err_none, "\\FOO"},
        {".txt", "\\", false, err_path_not_found, ""},
        {"a.b.c", "\\", false, err_path_not_found, ""},
        {"", "\\", false, err_path_not_found, ""},
        // Drive prefixes.
        {"C:\\x", "\\A", false, err_none, "\\X"},
        {"c:x", "\\A", false, err_none, "\\A\\X"},
        {"C:", "\\A", false, err_none, "\\A"},
        {"D:\\x", "\\", false, err_invalid_drive, ""},
        {"a:x", "\\", false, err_invalid_drive, ""},
        // Characters DOS refuses.
        {"a+b", "\\", false, err_path_not_found, ""},
        {"a;b", "\\", false, err_path_not_found, ""},
        {"a<b.c", "\\", false, err_path_not_found, ""},
        {"x\\a|b", "\\", false, err_path_not_found, ""},
        {"a\"b", "\\", false, err_path_not_found, ""},
        {"a[b]", "\\", false, err_path_not_found, ""},
        {"c:\\a:b", "\\", false, err_path_not_found, ""},
        {"a\x01z", "\\", false, err_path_not_found, ""},
        // Wildcards only when asked for, and only in the last part.
        {"*.txt", "\\", false, err_path_not_found, ""},
        {"*.txt", "\\", true, err_none, "\\*.TXT"},
        {"sub\\foo?.c", "\\", true, err_none, "\\SUB\\FOO?.C"},
        {"dir*\\x.txt", "\\", true, err_path_not_found, ""},
    };
    // Any existing directory will do as the root, since nothing in it is looked up.
    drive d(fs::temp_directory_path().string());
    for (const row& r : rows) {
        // Starts with text that matches no row, so a success that forgot to set the output would
        // fail.
        std::string out = "untouched";
        int err = d.canonical(r.path, r.cwd, out, r.wildcards);
        EXPECT_EQ(err, r.err) << r.path << " from " << r.cwd;
        if (r.err == err_none) {
            EXPECT_EQ(out, r.out) << r.path << " from " << r.cwd;
        }
    }
}

// Times are made with mktime and unpacked as local time, so the expected values hold in whatever
// zone the test runs.
TEST(drive_time, packs_local_time) {
    struct row {
        int year, month, day, hour, min, sec;
        uint16_t date, time;
    };
    // 2024 is stored as 44, and 31 seconds become 15, as halves are dropped. 2107 gives 127, the
    // most that seven bits of year can hold. For 1975 both fields change: the date becomes 1
    // January 1980 and the time 0, not the 12:00 given.
    const row rows[] = {
        {2024, 3, 15, 13, 45, 31, uint16_t((44 << 9) | (3 << 5) | 15), uint16_t((13 << 11) | (45 << 5) | 15)},
        {1980, 1, 1, 0, 0, 0, uint16_t((1 << 5) | 1), 0},
        {2107, 12, 31, 23, 59, 58, uint16_t((127 << 9) | (12 << 5) | 31), uint16_t((23 << 11) | (59 << 5) | 29)},
        // Before 1980 there is no DOS date: the earliest one is used.
        {1975, 6, 1, 12, 0, 0, uint16_t((1 << 5) | 1), 0},
    };
    for (const row& r : rows) {
        tm t{};
        t.tm_year = r.year - 1900;
        t.tm_mon = r.month - 1;
        t.tm_mday = r.day;
        t.tm_hour = r.hour;
        t.tm_min = r.min;
        t.tm_sec = r.sec;
        // -1 lets mktime work out daylight saving; a fixed 0 would shift summer dates by an hour
        // in some zones.
        t.tm_isdst = -1;
        uint16_t date = 0, time = 0;
        to_dos_time(mktime(&t), date, time);
        EXPECT_EQ(date, r.date) << r.year << "-" << r.month << "-" << r.day;
        EXPECT_EQ(time, r.time) << r.hour << ":" << r.min << ":" << r.sec;
    }
}

// Links are judged by their resolved target, so the root has to be resolved as well. Otherwise a
// target under base/c would not seem to lie under base/alias, and LINK would be refused.
TEST_F(drive_host, root_is_resolved_so_links_inside_still_count_as_inside) {
    fs::create_directory_symlink(root, base / "alias");
    link("LINK", fs::canonical(root / "Docs"));
    // Opened through the alias and with a slash at the end; host_root() must show neither.
    drive d((base / "alias/").string());
    EXPECT_EQ(d.host_root(), fs::canonical(root).string());
    std::string out;
    EXPECT_EQ(drive_peer::host_path(d, "\\LINK\\README.TXT", true, out), err_none);
    EXPECT_EQ(out, host("Docs/ReadMe.Txt"));
}

// With must_exist false, a missing last part is allowed and gets the name as given, for a file
// about to be created. An existing file is still found under its host spelling, and a missing
// directory on the way fails in both modes.
TEST_F(drive_host, host_path_matches_visible_names_case_insensitively) {
    struct row {
        const char* dos;
        bool must_exist;
        int err;
        const char* host;
    };
    // An empty host column beside err_none stands for the root itself; beside an error it is not
    // used.
    const row rows[] = {
        {"\\", true, err_none, ""},
        {"\\DOCS\\README.TXT", true, err_none, "Docs/ReadMe.Txt"},
        {"\\docs\\readme.txt", true, err_none, "Docs/ReadMe.Txt"},
        {"\\DOCS\\NEW.TXT", false, err_none, "Docs/NEW.TXT"},
        {"\\DOCS\\README.TXT", false, err_none, "Docs/ReadMe.Txt"},
        {"\\DOCS\\NOPE.TXT", true, err_file_not_found, ""},
        {"\\NOPE\\X.TXT", true, err_path_not_found, ""},
        {"\\NOPE\\X.TXT", false, err_path_not_found, ""},
        {"\\DOCS\\README.TXT\\X", false, err_path_not_found, ""},
        // A long host name is not a DOS name, not even under its cut form.
        {"\\LONGFILE.TXT", true, err_file_not_found, ""},
        // An absolute host path is only a DOS name inside the drive.
        {"\\ETC\\PASSWD", true, err_none, "etc/passwd"},
    };
    drive d(root.string());
    for (const row& r : rows) {
        std::string out;
        EXPECT_EQ(drive_peer::host_path(d, r.dos, r.must_exist, out), r.err) << r.dos;
        if (r.err == err_none) {
            // The root is compared apart because host("") would end in a slash.
            EXPECT_EQ(out, *r.host ? host(r.host) : fs::canonical(root).string()) << r.dos;
        }
    }
    EXPECT_TRUE(d.is_directory("\\DOCS"));
    EXPECT_FALSE(d.is_directory("\\DOCS\\README.TXT"));
    EXPECT_FALSE(d.is_directory("\\NOPE"));
}

// Needs a host that tells case apart, as the files of each group would otherwise be one. In both
// groups the winner is the first in byte order, where capitals come before small letters.
TEST_F(drive_host, of_names_that_differ_only_by_case_the_same_one_always_wins) {
    // The upper-case name is found without a listing; the answer must be the one the
    // listing gives, whichever way the DOS name is spelled.
    write("Twins/TWIN.TXT", "upper");
    write("Twins/twin.txt", "lower");
    write("Twins/Twin.Txt", "mixed");
    // No all-capital name here, so the quick lookup finds nothing and the listing decides between
    // the two.
    write("Pair/pair.txt", "lower");
    write("Pair/Pair.Txt", "mixed");
    struct row {
        const char* dos;
        const char* host;
    };
    const row rows[] = {
        {"\\TWINS\\TWIN.TXT", "Twins/TWIN.TXT"},
        {"\\twins\\twin.txt", "Twins/TWIN.TXT"},
        {"\\PAIR\\PAIR.TXT", "Pair/Pair.Txt"},
        {"\\pair\\Pair.txt", "Pair/Pair.Txt"},
    };
    drive d(root.string());
    for (const row& r : rows) {
        std::string out;
        EXPECT_EQ(drive_peer::host_path(d, r.dos, true, out), err_none) << r.dos;
        EXPECT_EQ(out, host(r.host)) << r.dos;
    }
}

// Being refused at either stage is a good outcome; only a path that passes both is checked.
// "/etc/passwd" does pass, as \ETC\PASSWD, and must give the file of that name inside the drive.
TEST_F(drive_host, dos_paths_cannot_reach_outside_the_drive) {
    drive d(root.string());
    for (const char* path : {"..\\..\\etc\\passwd", "\\..\\x", "/etc/passwd", "..\\c2\\secret.txt"}) {
        std::string dos, out;
        if (d.canonical(path, "\\DOCS", dos) != err_none) continue;
        if (drive_peer::host_path(d, dos, true, out) != err_none) continue;
        // The slash at the end matters: without it, base/c2 would also count as starting with
        // base/c.
        EXPECT_TRUE(out.starts_with(fs::canonical(root).string() + "/")) << path << " gave " << out;
    }
}

// Covers absolute and relative links, to directories and to files, with a target and without. What
// decides is where the link ends up, not how it is written.
TEST_F(drive_host, links_leading_outside_are_refused_and_links_inside_are_followed) {
    link("OUT", "/tmp");
    // Relative to the root where the link stands, so it leads to base, from which c2 could be
    // reached.
    link("UP", "..");
    link("SIBLING", base / "c2");
    link("PW", "/etc/passwd");
    link("DANGLE", base / "nowhere");
    link("IN", "Docs");
    link("FILE.LNK", "Docs/ReadMe.Txt");
    struct row {
        const char* dos;
        bool must_exist;
        int err;
        const char* host;
    };
    // Refused links give access denied even when more parts follow, as with \OUT\X. Through IN,
    // both an existing and a new file resolve to the real directory, Docs, and not to the link.
    const row rows[] = {
        {"\\OUT", true, err_access_denied, ""},
        {"\\OUT\\X", false, err_access_denied, ""},
        {"\\UP\\C2\\SECRET.TXT", true, err_access_denied, ""},
        {"\\SIBLING\\SECRET.TXT", true, err_access_denied, ""},
        {"\\PW", true, err_access_denied, ""},
        // Creating through a dangling link would write wherever it points.
        {"\\DANGLE", false, err_access_denied, ""},
        {"\\IN\\README.TXT", true, err_none, "Docs/ReadMe.Txt"},
        {"\\IN\\NEW.TXT", false, err_none, "Docs/NEW.TXT"},
        {"\\FILE.LNK", true, err_none, "Docs/ReadMe.Txt"},
    };
    drive d(root.string());
    for (const row& r : rows) {
        std::string out;
        EXPECT_EQ(drive_peer::host_path(d, r.dos, r.must_exist, out), r.err) << r.dos;
        if (r.err == err_none) {
            EXPECT_EQ(out, host(r.host)) << r.dos;
        }
    }
    EXPECT_FALSE(d.is_directory("\\OUT"));

    std::vector<dir_entry> entries;
    ASSERT_EQ(d.list("\\", "*.*", entries), err_none);
    std::vector<std::string> names;
    for (const dir_entry& e : entries) names.push_back(e.name);
    // Links that stay inside are listed under their own names, FILE.LNK and IN. Those leading
    // outside, the dangling one included, do not appear.
    EXPECT_EQ(names, (std::vector<std::string>{"DOCS", "ETC", "FILE.LNK", "IN"}));
    EXPECT_EQ(d.list("\\OUT", "*.*", entries), err_access_denied);
}

// The names come back in upper case and sorted, and are compared in that order.
TEST_F(drive_host, list_matches_patterns_as_dos_does) {
    // abc.c and ABC.C are one DOS name; the long and two-dot names are none.
    for (const char* f : {"LST/a.txt", "LST/B.TXT", "LST/abc.c", "LST/ABC.C", "LST/makefile",
                          "LST/FILE1.TXT", "LST/File.txt", "LST/LongFileName.txt", "LST/two.dots.txt",
                          "LST/sub/x"}) {
        // Parent directories are made on the way, which is how "LST/sub/x" also gives the listing
        // a subdirectory.
        write(f, "");
    }
    struct row {
        const char* pattern;
        std::vector<std::string> names;
    };
    // A pattern without an extension matches only names that have none, so "*" finds MAKEFILE but
    // not A.TXT. A "?" also matches the blank padding: "FILE?.TXT" finds FILE.TXT, and "*.?" finds
    // MAKEFILE as well as ABC.C.
    const row rows[] = {
        {"*.*", {".", "..", "A.TXT", "ABC.C", "B.TXT", "FILE.TXT", "FILE1.TXT", "MAKEFILE", "SUB"}},
        {"*", {".", "..", "MAKEFILE", "SUB"}},
        {"*.", {".", "..", "MAKEFILE", "SUB"}},
        {"*.TXT", {"A.TXT", "B.TXT", "FILE.TXT", "FILE1.TXT"}},
        {"?.TXT", {"A.TXT", "B.TXT"}},
        {"FILE?.TXT", {"FILE.TXT", "FILE1.TXT"}},
        {"F*.TXT", {"FILE.TXT", "FILE1.TXT"}},
        {"a*.*", {"A.TXT", "ABC.C"}},
        {"*.?", {".", "..", "ABC.C", "MAKEFILE", "SUB"}},
        {"makefile", {"MAKEFILE"}},
        {"MAKEFILE.EXE", {}},
        {"NOPE.*", {}},
    };
    drive d(root.string());
    for (const row& r : rows) {
        std::vector<dir_entry> entries;
        // A pattern that matches nothing is no error here: the list is just empty.
        ASSERT_EQ(d.list("\\LST", r.pattern, entries), err_none) << r.pattern;
        std::vector<std::string> names;
        for (const dir_entry& e : entries) names.push_back(e.name);
        EXPECT_EQ(names, r.names) << r.pattern;
    }
}

TEST_F(drive_host, list_reports_attributes_size_and_time) {
    write("Docs/ro.txt", "12345");
    chmod((root / "Docs/ro.txt").c_str(), 0444);
    set_known_time(root / "Docs/ReadMe.Txt");

    drive d(root.string());
    std::vector<dir_entry> entries;
    ASSERT_EQ(d.list("\\DOCS", "*.*", entries), err_none);
    // ".", "..", README.TXT and RO.TXT; the checks below rely on this order.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, ".");
    EXPECT_EQ(entries[0].attributes, attr_directory);
    EXPECT_EQ(entries[1].name, "..");
    EXPECT_EQ(entries[1].attributes, attr_directory);
    EXPECT_EQ(entries[2].name, "README.TXT");
    // Only these two bits are checked, so other attributes such as archive may be set.
    EXPECT_EQ(entries[2].attributes & (attr_read_only | attr_directory), 0);
    EXPECT_EQ(entries[2].size, 5u);
    // The fixed host time, 2001-09-09 10:11:12, packed as in an open file's date and time.
    EXPECT_EQ(entries[2].dos_date, (21 << 9) | (9 << 5) | 9);
    EXPECT_EQ(entries[2].dos_time, (10 << 11) | (11 << 5) | 6);
    EXPECT_EQ(entries[3].name, "RO.TXT");
    EXPECT_TRUE(entries[3].attributes & attr_read_only);

    // The same vector is used again: the new list replaces the old entries, or the first would
    // still be ".".
    ASSERT_EQ(d.list("\\", "*.*", entries), err_none);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].name, "DOCS");  // no "." or ".." in the root
    EXPECT_EQ(d.list("\\NOPE", "*.*", entries), err_path_not_found);
    // Listing a file as a directory gives the same error as a directory that is missing.
    EXPECT_EQ(d.list("\\DOCS\\README.TXT", "*.*", entries), err_path_not_found);
}

}  // namespace
}  // namespace pc::dos
