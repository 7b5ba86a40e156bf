// The drive's operations on files and directories: what they do, what they refuse,
// that none reaches outside the drive, and which of them count as disk accesses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "pc/dos/drive.h"
#include "pc/dos/drive_host_fixture.h"

namespace pc::dos {
namespace {

// One call on the drive and the error code it must return. The lambdas capture the test's locals
// by reference, so a table must run while those locals live, and `what` names the failing row in
// the output.
struct op {
    const char* what;
    std::function<int()> call;
    int err;
};

// Takes the count the drive reported, not the buffer's size, so bytes left over from an earlier
// read do not join the comparison.
std::string text_of(const uint8_t* data, uint16_t n) { return std::string(reinterpret_cast<const char*>(data), n); }

// Walks one file through its life with a single handle: create, write, seek, read, cut, close,
// open again, create again. Each step starts from the position and contents the step before left,
// so the order cannot be changed freely.
TEST_F(drive_host, files_are_written_read_moved_and_cut) {
    drive d(root.string());
    drive::file f;
    ASSERT_EQ(d.create("\\DOCS\\NEW.BIN", 0, f), err_none);
    EXPECT_TRUE(f.is_open());
    const std::string hello = "hello world";
    uint16_t done = 0;
    ASSERT_EQ(d.write(f, reinterpret_cast<const uint8_t*>(hello.data()), uint16_t(hello.size()), done), err_none);
    EXPECT_EQ(done, hello.size());

    // A seek and the absolute position it must report. The offset is signed because a move from
    // the current position may go backwards.
    struct move {
        int32_t offset;
        seek_from from;
        int64_t position;
    };
    int64_t at = -1;
    // The file holds 11 bytes and the moves build on each other: 6 from the start gives 6, 0 from
    // the end gives 11, then -5 from there gives 6 again. The read below therefore starts at the
    // "w" of "world".
    for (move m : {move{6, seek_from::start, 6}, move{0, seek_from::end, 11}, move{-5, seek_from::current, 6}}) {
        ASSERT_EQ(d.seek(f, m.offset, m.from, at), err_none);
        EXPECT_EQ(at, m.position) << m.offset;
    }
    uint8_t buf[32];
    // Asking for 32 bytes with 5 left is no error: the count says how many came. Asking again at
    // the end gives a count of 0, also without an error.
    ASSERT_EQ(d.read(f, buf, 32, done), err_none);
    EXPECT_EQ(text_of(buf, done), "world");
    ASSERT_EQ(d.read(f, buf, 32, done), err_none);
    EXPECT_EQ(done, 0) << "at the end";
    // A position before the start is refused. The next step seeks from the start, so it does not
    // depend on where this failure leaves the file.
    EXPECT_EQ(d.seek(f, -1, seek_from::start, at), err_seek);

    // The cut falls at the current position, so the seek decides what is kept: at 5, "hello world"
    // becomes "hello".
    ASSERT_EQ(d.seek(f, 5, seek_from::start, at), err_none);
    ASSERT_EQ(d.truncate(f), err_none);
    ASSERT_EQ(d.close(f), err_none);
    EXPECT_FALSE(f.is_open());
    // The new file gets the upper-case name as given, while the directory keeps the host's own
    // spelling, "Docs".
    EXPECT_EQ(contents(root / "Docs/NEW.BIN"), "hello");

    // Opened again, the file keeps its contents; create empties it.
    ASSERT_EQ(d.open("\\docs\\new.bin", file_access::read, f), err_none);
    // A newly opened file is read from its start; no seek is needed first.
    ASSERT_EQ(d.read(f, buf, 32, done), err_none);
    EXPECT_EQ(text_of(buf, done), "hello");
    d.close_unused(f);
    ASSERT_EQ(d.create("\\DOCS\\NEW.BIN", 0, f), err_none);
    d.close(f);
    EXPECT_EQ(contents(root / "Docs/NEW.BIN"), "");

    std::string start;
    // Reads by name, without an open file: the first 3 bytes of "hello".
    EXPECT_EQ(d.read_start("\\DOCS\\README.TXT", 3, start), err_none);
    EXPECT_EQ(start, "hel");
    // A look from the host: any part, and how long the file is.
    uint64_t length = 0;
    // Two bytes from offset 2 of "hello" are "ll". The length reported is the whole file's, 5, not
    // the size of the part.
    EXPECT_EQ(d.read_at("\\DOCS\\README.TXT", 2, 2, start, length), err_none);
    EXPECT_EQ(start, "ll");
    EXPECT_EQ(length, 5u);
    // Offset 9 lies past the 5 bytes. That gives an empty part and no error, so a caller has to
    // compare with the length to tell the end; only a missing file is an error.
    EXPECT_EQ(d.read_at("\\DOCS\\README.TXT", 9, 2, start, length), err_none);
    EXPECT_EQ(start, "");
    EXPECT_EQ(d.read_at("\\DOCS\\NONE.TXT", 0, 2, start, length), err_file_not_found);
}

// No clock is set on the drive here: the time comes from the host file, which the fixture dates
// 2001-09-09 10:11:12 local time.
TEST_F(drive_host, a_file_tells_when_it_was_changed) {
    set_known_time(root / "Docs/ReadMe.Txt");
    drive d(root.string());
    drive::file f;
    ASSERT_EQ(d.open("\\DOCS\\README.TXT", file_access::read, f), err_none);
    uint16_t date = 0, time = 0;
    d.modified(f, date, time);
    // The year counts from 1980, so 2001 is stored as 21, above month 9 and day 9.
    EXPECT_EQ(date, (21 << 9) | (9 << 5) | 9);
    // Seconds are stored in steps of two, so 12 becomes 6.
    EXPECT_EQ(time, (10 << 11) | (11 << 5) | 6);
}

// Each change must stamp the entry it touches with the machine's time at that moment, and reading
// must stamp nothing. The date is looked up through a listing, as a DOS program would see it.
TEST_F(drive_host, what_dos_writes_carries_the_machines_clock_not_the_hosts) {
    // The machine's clock (local time as if it were UTC) in March 1992, an hour
    // on for each change.
    int64_t machine_now = 700000000;
    tm fields{};
    time_t t = 0;
    drive d(root.string());
    // The lambda refers to machine_now itself, so moving the variable on is enough to move the
    // drive's clock.
    d.on_clock([&] { return machine_now; });
    drive::file f;
    uint16_t done = 0, date = 0, time = 0;
    const uint8_t bytes[] = {'a', 'b'};
    // A change to make and the directory entry that must then carry the new time.
    struct change {
        const char* what;
        std::function<int()> call;
        const char* listed;  // the entry whose date it sets
    };
    // The first three changes share the open file f: the write needs the create before it, and the
    // cut happens at the position the write left. The fourth opens its own file, to show that a
    // file which already had a host time is stamped as well.
    const std::vector<change> changes = {
        {"create", [&] { return d.create("\\NEW.TXT", 0, f); }, "NEW.TXT"},
        {"write", [&] { return d.write(f, bytes, 2, done); }, "NEW.TXT"},
        {"cut", [&] { return d.truncate(f); }, "NEW.TXT"},
        {"write to a file there", [&] {
             drive::file g;
             int err = d.open("\\DOCS\\README.TXT", file_access::both, g);
             if (!err) err = d.write(g, bytes, 2, done);
             d.close(g);
             return err;
         }, "README.TXT"},
        {"make a directory", [&] { return d.make_directory("\\MADE"); }, "MADE"},
    };
    for (const change& c : changes) {
        // The clock moves before the call, so a stamp left by the previous change would be an hour
        // off and fail. From 20:26:40 on 7 March 1992, create falls at 21:26:40 and the fourth
        // change at 00:26:40 on 8 March, so the date changes on the way too.
        machine_now += 3600;
        ASSERT_EQ(c.call(), err_none) << c.what;
        t = time_t(machine_now);
        // The clock already holds local time written as UTC, so it is split with gmtime_r. Using
        // localtime_r would add the host's zone a second time.
        gmtime_r(&t, &fields);
        // tm_year counts from 1900 and DOS years from 1980, hence the 80; tm_mon starts at 0 and
        // DOS months at 1. For the create this packs 12, 3 and 7.
        uint16_t want_date = uint16_t(((fields.tm_year - 80) << 9) | ((fields.tm_mon + 1) << 5) | fields.tm_mday);
        uint16_t want_time = uint16_t((fields.tm_hour << 11) | (fields.tm_min << 5) | (fields.tm_sec / 2));
        std::vector<dir_entry> entries;
        // README.TXT is the only entry in the table that lies in DOCS; the others are in the root.
        bool in_docs = std::string(c.listed) == "README.TXT";
        // The pattern is the full name, so exactly one entry must come back.
        ASSERT_EQ(d.list(in_docs ? "\\DOCS" : "\\", c.listed, entries), err_none);
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].dos_date, want_date) << c.what;
        EXPECT_EQ(entries[0].dos_time, want_time) << c.what;
    }
    // The open file tells the same as the listing.
    d.modified(f, date, time);
    std::vector<dir_entry> entries;
    ASSERT_EQ(d.list("\\", "NEW.TXT", entries), err_none);
    EXPECT_EQ(entries[0].dos_date, date);
    EXPECT_EQ(entries[0].dos_time, time);
    // Reading changes nothing.
    uint16_t before = entries[0].dos_time;
    // An hour passes before the read, so a stamp made by reading would show up in the time field.
    machine_now += 3600;
    uint8_t back[2];
    int64_t at = 0;
    ASSERT_EQ(d.seek(f, 0, seek_from::start, at), err_none);
    ASSERT_EQ(d.read(f, back, 2, done), err_none);
    // Closed before the listing, so the comparison also shows that closing does not put a later
    // time on a file written earlier.
    d.close(f);
    ASSERT_EQ(d.list("\\", "NEW.TXT", entries), err_none);
    EXPECT_EQ(entries[0].dos_time, before);
}

// A table of refusals run against one tree. As each call has to fail and leave the tree alone, no
// row depends on another, and new rows can go anywhere as long as they fail too.
TEST_F(drive_host, files_and_directories_refuse_what_dos_refuses) {
    write("Docs/Locked.txt", "keep");
    // Without write permission on the host, the file is read-only to DOS. The refusals for
    // LOCKED.TXT and the attribute checked further down both rest on this mode.
    chmod((root / "Docs/Locked.txt").c_str(), 0444);
    // FULL holds a file and a subdirectory, so it serves both as the directory that is not empty
    // and as a parent of the current one. EMPTY is free of entries, so that its refusals have
    // other reasons than its contents.
    write("Full/In.txt", "in");
    write("Full/Deep/X.txt", "x");
    fs::create_directories(root / "Empty");
    drive d(root.string());
    drive::file f;
    uint8_t attributes = 0;
    const std::vector<op> ops = {
        {"open a missing file", [&] { return d.open("\\DOCS\\NOPE.TXT", file_access::read, f); }, err_file_not_found},
        {"open in a missing directory", [&] { return d.open("\\NOPE\\X.TXT", file_access::read, f); },
         err_path_not_found},
        {"open a directory", [&] { return d.open("\\DOCS", file_access::read, f); }, err_access_denied},
        {"open a read-only file to write", [&] { return d.open("\\DOCS\\LOCKED.TXT", file_access::write, f); },
         err_access_denied},
        {"open a read-only file to read and write",
         [&] { return d.open("\\DOCS\\LOCKED.TXT", file_access::both, f); }, err_access_denied},
        {"create over a read-only file", [&] { return d.create("\\DOCS\\LOCKED.TXT", 0, f); }, err_access_denied},
        {"create over a directory", [&] { return d.create("\\FULL", 0, f); }, err_access_denied},
        {"create in a missing directory", [&] { return d.create("\\NOPE\\X.TXT", 0, f); }, err_path_not_found},
        {"attributes of a missing file", [&] { return d.attributes("\\NOPE.TXT", attributes); }, err_file_not_found},
        {"remove a missing file", [&] { return d.remove("\\DOCS\\NOPE.TXT"); }, err_file_not_found},
        {"remove a directory", [&] { return d.remove("\\EMPTY"); }, err_access_denied},
        {"remove a read-only file", [&] { return d.remove("\\DOCS\\LOCKED.TXT"); }, err_access_denied},
        {"rename a missing file", [&] { return d.rename("\\NOPE.TXT", "\\X.TXT"); }, err_file_not_found},
        {"rename onto a file", [&] { return d.rename("\\DOCS\\README.TXT", "\\FULL\\IN.TXT"); }, err_access_denied},
        {"rename into a missing directory", [&] { return d.rename("\\DOCS\\README.TXT", "\\NOPE\\X.TXT"); },
         err_path_not_found},
        {"make a directory that is there", [&] { return d.make_directory("\\FULL"); }, err_access_denied},
        {"make a directory in a missing one", [&] { return d.make_directory("\\NOPE\\SUB"); }, err_path_not_found},
        {"remove a directory with files", [&] { return d.remove_directory("\\FULL", "\\"); }, err_access_denied},
        {"remove a missing directory", [&] { return d.remove_directory("\\NOPE", "\\"); }, err_path_not_found},
        {"remove a file as a directory", [&] { return d.remove_directory("\\DOCS\\README.TXT", "\\"); },
         err_path_not_found},
        {"remove the current directory", [&] { return d.remove_directory("\\EMPTY", "\\EMPTY"); },
         err_current_directory},
        {"remove a directory the current one lies in", [&] { return d.remove_directory("\\FULL", "\\FULL\\DEEP"); },
         err_current_directory},
        {"set attributes of a missing file", [&] { return d.set_attributes("\\NOPE.TXT", 0); }, err_file_not_found},
    };
    // Taken over base, not just root, so a change beside the drive would be noticed as well.
    std::string before = snapshot(base);
    for (const op& o : ops) EXPECT_EQ(o.call(), o.err) << o.what;
    EXPECT_EQ(snapshot(base), before);
    // The opens and creates above share f, so this shows that none of the refusals left it open.
    EXPECT_FALSE(f.is_open());

    // What works on the same tree: a read-only file is still read, a rename moves.
    EXPECT_EQ(d.open("\\DOCS\\LOCKED.TXT", file_access::read, f), err_none);
    EXPECT_EQ(d.attributes("\\DOCS\\LOCKED.TXT", attributes), err_none);
    // Compared as a whole: a plain file carries the archive bit, with read-only added here, while
    // a directory carries the directory bit alone.
    EXPECT_EQ(attributes, attr_archive | attr_read_only);
    EXPECT_EQ(d.attributes("\\FULL", attributes), err_none);
    EXPECT_EQ(attributes, attr_directory);
    // The target lies in another directory: rename moves a file when the target's directory exists
    // and the name is free.
    EXPECT_EQ(d.rename("\\DOCS\\README.TXT", "\\FULL\\MOVED.TXT"), err_none);
    EXPECT_EQ(contents(root / "Full/MOVED.TXT"), "hello");
    // The same directory was refused above as the current one. With \FULL as the current directory
    // it can go, since \FULL does not lie in it.
    EXPECT_EQ(d.remove_directory("\\EMPTY", "\\FULL"), err_none);
    EXPECT_FALSE(fs::exists(root / "Empty"));
}

// The links stand in the drive's root and point at its sibling c2. Each operation that takes a
// path has to refuse them, whether the link is the last part or a directory on the way, and
// neither side may change.
TEST_F(drive_host, no_operation_reaches_through_a_link_that_leads_outside) {
    link("SIBLING", base / "c2");
    link("SECRET.TXT", base / "c2/SECRET.TXT");
    link("GONE.TXT", base / "c2/GONE.TXT");  // dangling: creating through it would land outside
    drive d(root.string());
    drive::file f;
    uint8_t attributes = 0;
    std::string start;
    uint64_t length = 0;
    std::vector<dir_entry> entries;
    // A link to the outside gives access denied, even for reading or asking attributes. The last
    // rows hold ".." in the path itself and fail earlier, as a path that does not exist.
    const std::vector<op> ops = {
        {"open a file link", [&] { return d.open("\\SECRET.TXT", file_access::read, f); }, err_access_denied},
        {"open through a directory link", [&] { return d.open("\\SIBLING\\SECRET.TXT", file_access::both, f); },
         err_access_denied},
        {"create through a dangling link", [&] { return d.create("\\GONE.TXT", 0, f); }, err_access_denied},
        {"create in a directory link", [&] { return d.create("\\SIBLING\\NEW.TXT", 0, f); }, err_access_denied},
        {"remove a file link", [&] { return d.remove("\\SECRET.TXT"); }, err_access_denied},
        {"remove through a directory link", [&] { return d.remove("\\SIBLING\\SECRET.TXT"); }, err_access_denied},
        {"rename from outside", [&] { return d.rename("\\SECRET.TXT", "\\MINE.TXT"); }, err_access_denied},
        {"rename to outside", [&] { return d.rename("\\DOCS\\README.TXT", "\\SIBLING\\README.TXT"); },
         err_access_denied},
        {"rename onto a dangling link", [&] { return d.rename("\\DOCS\\README.TXT", "\\GONE.TXT"); },
         err_access_denied},
        {"make a directory outside", [&] { return d.make_directory("\\SIBLING\\SUB"); }, err_access_denied},
        {"remove a directory outside", [&] { return d.remove_directory("\\SIBLING", "\\"); }, err_access_denied},
        {"set attributes outside", [&] { return d.set_attributes("\\SECRET.TXT", attr_read_only); },
         err_access_denied},
        {"attributes outside", [&] { return d.attributes("\\SECRET.TXT", attributes); }, err_access_denied},
        {"read the start of a file outside", [&] { return d.read_start("\\SECRET.TXT", 10, start); },
         err_access_denied},
        {"look at a file outside", [&] { return d.read_at("\\SECRET.TXT", 0, 10, start, length); },
         err_access_denied},
        {"list a directory outside", [&] { return d.list("\\SIBLING", "*.*", entries); }, err_access_denied},
        {"provide a file outside", [&] { return d.provide_file("\\SIBLING\\NEW.TXT", "x"); }, err_access_denied},
        {"provide a directory outside", [&] { return d.provide_directory("\\SIBLING\\SUB"); }, err_access_denied},
        // Paths that were never made canonical cannot climb out either.
        {"remove above the root", [&] { return d.remove("\\..\\C2\\SECRET.TXT"); }, err_path_not_found},
        {"rename above the root", [&] { return d.rename("\\DOCS\\README.TXT", "\\..\\C2\\X.TXT"); },
         err_path_not_found},
        {"create above the root", [&] { return d.create("\\..\\C2\\NEW.TXT", 0, f); }, err_path_not_found},
    };
    // Two snapshots, because the walk does not follow links: the one of root sees the links
    // themselves, the one of c2 sees what they lead to. Together they catch a removed link as well
    // as a changed target.
    std::string outside = snapshot(base / "c2");
    std::string inside = snapshot(root);
    for (const op& o : ops) EXPECT_EQ(o.call(), o.err) << o.what;
    EXPECT_EQ(snapshot(base / "c2"), outside);
    EXPECT_EQ(snapshot(root), inside);
    // These two answer yes or no, so a link to the outside looks the same as a missing name.
    EXPECT_FALSE(d.exists("\\SECRET.TXT"));
    EXPECT_FALSE(d.is_directory("\\SIBLING"));

    // A search does not list them.
    ASSERT_EQ(d.list("\\", "*.*", entries), err_none);
    std::vector<std::string> names;
    for (const dir_entry& e : entries) names.push_back(e.name);
    // Besides the links, LongFileName.txt is absent, since it is no 8.3 name. The list is compared
    // in order, so it must come sorted.
    EXPECT_EQ(names, (std::vector<std::string>{"DOCS", "ETC"}));
}

// Protection is the drive's own rule, not the host's: the files stay writable on the host, and the
// refusal has to come before any host call.
TEST_F(drive_host, a_write_protected_drive_refuses_every_change) {
    write("Docs/Old.txt", "old");
    fs::create_directories(root / "Empty");
    // The second argument makes the drive write-protected; the other tests leave it out and get a
    // writable drive.
    drive d(root.string(), true);
    int accesses = 0;
    // Counts reads and writes alike, so the check after the table also rules out a read made on
    // the way to a refusal.
    d.on_disk_access([&](bool) { ++accesses; });
    drive::file f;
    const std::vector<op> ops = {
        {"create", [&] { return d.create("\\NEW.TXT", 0, f); }, err_write_protect},
        {"create over a file", [&] { return d.create("\\DOCS\\OLD.TXT", 0, f); }, err_write_protect},
        {"remove", [&] { return d.remove("\\DOCS\\OLD.TXT"); }, err_write_protect},
        {"rename", [&] { return d.rename("\\DOCS\\OLD.TXT", "\\DOCS\\NEW.TXT"); }, err_write_protect},
        {"make a directory", [&] { return d.make_directory("\\NEWDIR"); }, err_write_protect},
        {"remove a directory", [&] { return d.remove_directory("\\EMPTY", "\\"); }, err_write_protect},
        {"make read-only", [&] { return d.set_attributes("\\DOCS\\OLD.TXT", attr_read_only); }, err_write_protect},
        {"make writable", [&] { return d.set_attributes("\\DOCS\\OLD.TXT", 0); }, err_write_protect},
    };
    std::string before = snapshot(root);
    for (const op& o : ops) EXPECT_EQ(o.call(), o.err) << o.what;
    EXPECT_EQ(snapshot(root), before);
    // Checked before the opens below, because a successful open counts as an access.
    EXPECT_EQ(accesses, 0) << "nothing reached the disk";
    EXPECT_FALSE(f.is_open());

    // A file opens for writing, as on DOS, and each write or cut meets the protection.
    for (file_access a : {file_access::write, file_access::both}) {
        drive::file w;
        ASSERT_EQ(d.open("\\DOCS\\OLD.TXT", a, w), err_none);
        // Starts at a value no write of 3 bytes can report, so the 0 below proves that the refused
        // write set the count itself.
        uint16_t done = 7;
        EXPECT_EQ(d.write(w, reinterpret_cast<const uint8_t*>("new"), 3, done), err_write_protect);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(d.truncate(w), err_write_protect);
        // Each round opens its own file and gives it back before the next.
        d.close_unused(w);
    }
    EXPECT_EQ(snapshot(root), before);

    // Reading goes on.
    ASSERT_EQ(d.open("\\DOCS\\OLD.TXT", file_access::read, f), err_none);
    uint8_t buf[8];
    uint16_t done = 0;
    ASSERT_EQ(d.read(f, buf, 8, done), err_none);
    EXPECT_EQ(text_of(buf, done), "old");
    // The PC's own set-up is no DOS write: it still fills in what is missing.
    EXPECT_EQ(d.provide_directory("\\PROGRAMS"), err_none);
    // Needs the directory made just above, because provide_file does not create missing parents.
    EXPECT_EQ(d.provide_file("\\PROGRAMS\\NEW.TXT", "new"), err_none);
    EXPECT_EQ(contents(root / "PROGRAMS/NEW.TXT"), "new");
}

// Each row is one operation with the exact string of accesses it must report. The rows run in
// order on shared state, so moving or removing one can break those after it.
TEST_F(drive_host, only_what_goes_to_the_disk_counts_as_a_disk_access) {
    write("Docs/Old.txt", "old");
    fs::create_directories(root / "Empty");
    drive d(root.string());
    std::string accesses;
    // One letter is added per access, in order, so a second or swapped access would also make the
    // strings differ.
    d.on_disk_access([&](bool write) { accesses += write ? 'w' : 'r'; });
    drive::file f;
    uint8_t buf[8] = {};
    uint16_t done = 0, date = 0, time = 0;
    int64_t at = 0;
    uint8_t attributes = 0;
    std::string start;
    uint64_t length = 0;
    std::vector<dir_entry> entries;
    // An operation, its result and the accesses it must cause; an empty string means it must not
    // touch the disk at all.
    struct row {
        const char* what;
        std::function<int()> call;
        int err;
        const char* accesses;  // r a read, w a write
    };
    // OLD.TXT is opened first and stays in f until the close; the create then reuses f for
    // NEW.TXT, which later rows inspect, rename and remove. SUB is made and removed again, and
    // MADE must exist before F.TXT can be put in it. Where a row ends in ", err_none", the call's
    // own result is not an error code, so the row supplies one.
    const std::vector<row> rows = {
        {"open", [&] { return d.open("\\DOCS\\OLD.TXT", file_access::both, f); }, err_none, "r"},
        {"read", [&] { return d.read(f, buf, 3, done); }, err_none, "r"},
        {"seek", [&] { return d.seek(f, 0, seek_from::start, at); }, err_none, ""},
        {"write", [&] { return d.write(f, buf, 3, done); }, err_none, "w"},
        {"truncate", [&] { return d.truncate(f); }, err_none, "w"},
        {"file time", [&] { return d.modified(f, date, time), err_none; }, err_none, ""},
        {"close", [&] { return d.close(f); }, err_none, "w"},
        {"create", [&] { return d.create("\\NEW.TXT", 0, f); }, err_none, "w"},
        {"close a file never handed out", [&] { return d.close_unused(f), err_none; }, err_none, ""},
        {"attributes", [&] { return d.attributes("\\NEW.TXT", attributes); }, err_none, ""},
        {"set attributes", [&] { return d.set_attributes("\\NEW.TXT", attr_archive); }, err_none, ""},
        {"list", [&] { return d.list("\\", "*.*", entries); }, err_none, ""},
        {"read the start", [&] { return d.read_start("\\NEW.TXT", 8, start); }, err_none, ""},
        {"look from the host", [&] { return d.read_at("\\NEW.TXT", 0, 8, start, length); }, err_none, ""},
        {"rename", [&] { return d.rename("\\NEW.TXT", "\\RENAMED.TXT"); }, err_none, "w"},
        {"remove", [&] { return d.remove("\\RENAMED.TXT"); }, err_none, "w"},
        {"make a directory", [&] { return d.make_directory("\\SUB"); }, err_none, "w"},
        {"remove a directory", [&] { return d.remove_directory("\\SUB", "\\"); }, err_none, "w"},
        {"provide a directory", [&] { return d.provide_directory("\\MADE"); }, err_none, ""},
        {"provide a file", [&] { return d.provide_file("\\MADE\\F.TXT", "f"); }, err_none, ""},
        // What fails before the host call never reaches the disk.
        {"open a missing file", [&] { return d.open("\\NOPE.TXT", file_access::read, f); }, err_file_not_found, ""},
        {"remove a missing file", [&] { return d.remove("\\NOPE.TXT"); }, err_file_not_found, ""},
        {"remove the current directory", [&] { return d.remove_directory("\\EMPTY", "\\EMPTY"); },
         err_current_directory, ""},
    };
    for (const row& r : rows) {
        // Emptied for each row, so a row is judged by its own accesses only.
        accesses.clear();
        // The count is kept from before the call and only the difference is compared, as changes()
        // runs on from row to row.
        uint64_t changes = d.changes();
        EXPECT_EQ(r.call(), r.err) << r.what;
        EXPECT_EQ(accesses, r.accesses) << r.what;
        // What a host face watching the drive counts: every write, nothing else.
        EXPECT_EQ(d.changes() - changes, uint64_t(std::count(accesses.begin(), accesses.end(), 'w'))) << r.what;
    }
    // The file did reach the host although its row reported no access: setting up is left out of
    // the count, not out of the work.
    EXPECT_EQ(contents(root / "MADE/F.TXT"), "f");
}

// Providing something that is already there succeeds and changes nothing, so set-up can run again
// on a drive in use.
TEST_F(drive_host, set_up_fills_in_what_is_missing_and_never_overwrites) {
    drive d(root.string());
    struct row {
        const char* path;
        const char* contents;
        int err;
        // Written as "path:contents", with the path relative to the root; an empty string means
        // there is no host file to look at.
        const char* host;  // what the host file holds afterwards
    };
    // The first row succeeds yet the file still holds "hello", not "new": success here means the
    // file is there, not that it has the given contents. The last row shows that missing parents
    // are not made.
    const row rows[] = {
        {"\\DOCS\\README.TXT", "new", err_none, "Docs/ReadMe.Txt:hello"},
        {"\\DOCS\\FRESH.TXT", "fresh", err_none, "Docs/FRESH.TXT:fresh"},
        {"\\NOPE\\X.TXT", "x", err_path_not_found, ""},
    };
    for (const row& r : rows) {
        EXPECT_EQ(d.provide_file(r.path, r.contents), r.err) << r.path;
        if (*r.host) {
            std::string h = r.host;
            // Split at the first colon, so the host path must not contain one.
            // "Docs/ReadMe.Txt:hello" gives index 15, with the path before it and "hello" after
            // it.
            size_t colon = h.find(':');
            EXPECT_EQ(contents(root / h.substr(0, colon)), h.substr(colon + 1)) << r.path;
        }
    }
    EXPECT_EQ(d.provide_directory("\\DOCS"), err_none);
    EXPECT_TRUE(fs::exists(root / "Docs/ReadMe.Txt")) << "a directory that is there stays as it is";
    EXPECT_EQ(d.provide_directory("\\NEW"), err_none);
    // Asked through the drive, which shows that the directory can be used under its DOS name.
    EXPECT_TRUE(d.is_directory("\\NEW"));
    EXPECT_EQ(d.provide_directory("\\NOPE\\SUB"), err_path_not_found);
}

}  // namespace
}  // namespace pc::dos

namespace pc::dos {

// DOS sees only plain files and directories: a FIFO (or socket) by a program's
// name would hold the PC in the host's open() for good.
TEST_F(drive_host, what_is_neither_file_nor_directory_is_not_there) {
    // One FIFO in the root under a program's name and one in a subdirectory, so both the direct
    // path and a path through DOCS meet one.
    ASSERT_EQ(::mkfifo((root / "TOOL.EXE").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((root / "Docs" / "PIPE").c_str(), 0644), 0);
    drive d(root.string());
    drive::file f;
    // This local hides the fixture's contents() for the rest of the test.
    std::string contents;
    std::vector<dir_entry> entries;
    uint8_t attributes = 0;
    // Mostly the FIFO counts as missing: a missing file when it is the last part, a missing path
    // when used as a directory. Creating is the exception: the name is taken on the host, so the
    // answer is access denied.
    const std::vector<op> ops = {
        {"open to read", [&] { return d.open("\\TOOL.EXE", file_access::read, f); }, err_file_not_found},
        {"open to write", [&] { return d.open("\\TOOL.EXE", file_access::write, f); }, err_file_not_found},
        {"read a program's start", [&] { return d.read_start("\\TOOL.EXE", 512, contents); }, err_file_not_found},
        {"create over it", [&] { return d.create("\\TOOL.EXE", 0, f); }, err_access_denied},
        {"attributes", [&] { return d.attributes("\\DOCS\\PIPE", attributes); }, err_file_not_found},
        {"as a directory", [&] { return d.list("\\TOOL.EXE", "*.*", entries); }, err_path_not_found},
        {"on the way", [&] { return d.open("\\TOOL.EXE\\X", file_access::read, f); }, err_path_not_found},
        {"rename it", [&] { return d.rename("\\TOOL.EXE", "\\OTHER.EXE"); }, err_file_not_found},
        {"remove it", [&] { return d.remove("\\TOOL.EXE"); }, err_file_not_found},
    };
    // If the drive did open a FIFO here, the test would more likely hang than fail, since such an
    // open waits for the other end.
    for (const op& o : ops) EXPECT_EQ(o.call(), o.err) << o.what;
    EXPECT_FALSE(f.is_open());
    EXPECT_FALSE(d.exists("\\TOOL.EXE"));
    ASSERT_EQ(d.list("\\", "*.*", entries), err_none);
    for (const dir_entry& e : entries) EXPECT_NE(e.name, "TOOL.EXE");
    struct stat st {};
    // lstat and the mode check show that the entry is still a FIFO, so neither the create nor the
    // remove replaced it.
    ASSERT_EQ(::lstat((root / "TOOL.EXE").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

// A full disk, or the host's limit on file size (which would kill the process with
// SIGXFSZ), writes what fits and then nothing, with no error: DOS's full disk.
// In a child process: a limit of 100 bytes, then three writes of 60. 0 when each
// write did what a full disk does, else which one did not.
int write_past_a_size_limit(const std::string& root) {
    // Soft and hard limit are both 100. An ordinary process cannot raise a hard limit again, so
    // this must not be called in the test process itself.
    rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    drive d(root);
    drive::file f;
    if (d.create("\\BIG.TXT", 0, f) != err_none) return 10;
    std::vector<uint8_t> data(60, 'x');
    // The first 60 bytes fit, the second write has room for 100 - 60 = 40, and the third for none.
    const uint16_t expected[] = {60, 40, 0};
    for (int i = 0; i < 3; ++i) {
        // Starts at a value no write of 60 can report, so a count left unset is caught as well.
        uint16_t done = 0xFFFF;
        // The code tells which write went wrong: 11, 12 or 13 for the first, second or third,
        // apart from 10 for a failed create.
        if (d.write(f, data.data(), 60, done) != err_none || done != expected[i]) return 11 + i;
    }
    d.close(f);
    return 0;
}

TEST_F(drive_host, a_file_size_limit_is_a_full_disk) {
    std::string where = root.string();
    // The statement runs in a child, which keeps the limit away from the other tests. _Exit ends
    // it at once without exit handlers, and a child killed by a signal has no exit code 0, so that
    // fails too.
    EXPECT_EXIT(std::_Exit(write_past_a_size_limit(where)), ::testing::ExitedWithCode(0), "");
    // The parent has no such limit and reads what the child left: 60 + 40 bytes.
    EXPECT_EQ(contents(root / "BIG.TXT").size(), 100u);
}

}  // namespace pc::dos
