// The NUT protocol as a client meets it: each request with the exact answer, in
// each state of what gwlog is known to say, and logins counted across sessions.
#include "nut/nut_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace nut {
namespace {

// Both are C strings, so a request holding a NUL cannot be written as a row; the NUL test below
// has its own row type.
struct exchange {
    const char* request;
    const char* answer;
};

// A session's surroundings without server or socket: a view the tests fill by hand, one user from
// a real file, and the service that ties them together.
struct nut_session_rig : ::testing::Test {
    ups_view view;
    nut_users users;
    nut_service service;
    std::string users_path;

    void SetUp() override {
        char tmpl[] = "/tmp/gw_nut_session_XXXXXX";
        int fd = ::mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        // Copied only now, since mkstemp writes the chosen name over the X's in tmpl.
        users_path = tmpl;
        std::string text = "monuser secret1\n";
        ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::close(fd);
        std::string error;
        ASSERT_TRUE(users.load(users_path, error)) << error;
        // The service holds a pointer, so a test that changes view.state changes what the sessions
        // answer from the next request on.
        service.view = &view;
        service.users = &users;
        service.version = "gwpc test";
        view.state = ups_view::data::fresh;
        // The runtime is there for the NUMBER type, and the quotes in the status show that values
        // are escaped in an answer. ups.firmware is left out on purpose of the rows that expect
        // VAR-NOT-SUPPORTED.
        view.variables = {{"battery.runtime", "2700"}, {"ups.alarm", "Low Battery"}, {"ups.status", "OL \"x\""}};
    }
    void TearDown() override { ::unlink(users_path.c_str()); }

    // Sends the rows in order to one session, so what a row sets, such as a user name, holds for
    // the rows after it. A mismatch is reported with the state and the request, and the talk goes
    // on.
    void talk(nut_session& s, const std::vector<exchange>& rows, const char* state) {
        for (const exchange& e : rows) {
            // New for each row: a blank request leaves it untouched, and the row for it expects an
            // empty text.
            std::string answer;
            bool ends = s.line(e.request, answer);
            EXPECT_EQ(answer, e.answer) << state << ": " << e.request;
            // Compared by exact case, so a row with "logout" in small letters would fail here
            // although the session does end on it.
            EXPECT_EQ(ends, std::string(e.request) == "LOGOUT") << e.request;
        }
    }
};

TEST_F(nut_session_rig, reads_and_their_errors) {
    nut_session s(service, "127.0.0.1");
    // The UPS's name comes back in the client's own spelling, as the row in small and capital
    // letters shows. Rows with a wrong count of words expect INVALID-ARGUMENT, and a strange UPS
    // is told before the refusal of a SET. LOGOUT stands last, as a real client would send nothing
    // after it.
    talk(s,
         {
             {"VER", "gwpc test\n"},
             {"NETVER", "1.2\n"},
             {"HELP", "Commands: HELP VER NETVER GET LIST SET INSTCMD LOGIN LOGOUT USERNAME PASSWORD STARTTLS\n"},
             {"", ""},
             {"STARTTLS", "ERR FEATURE-NOT-CONFIGURED\n"},
             {"GET VAR gridward ups.status", "VAR gridward ups.status \"OL \\\"x\\\"\"\n"},
             {"get var GRIDWARD UPS.STATUS", "VAR GRIDWARD UPS.STATUS \"OL \\\"x\\\"\"\n"},
             {"GET VAR gridward ups.firmware", "ERR VAR-NOT-SUPPORTED\n"},
             {"GET VAR other ups.status", "ERR UNKNOWN-UPS\n"},
             {"GET VAR gridward", "ERR INVALID-ARGUMENT\n"},
             {"GET VAR gridward ups.status extra", "ERR INVALID-ARGUMENT\n"},
             {"GET", "ERR INVALID-ARGUMENT\n"},
             {"GET TRACKING", "ERR INVALID-ARGUMENT\n"},
             {"GET TYPE gridward ups.status", "TYPE gridward ups.status STRING:32\n"},
             {"GET TYPE gridward battery.runtime", "TYPE gridward battery.runtime NUMBER\n"},
             {"GET DESC gridward battery.runtime", "DESC gridward battery.runtime \"Runtime left on the battery (seconds)\"\n"},
             {"GET DESC gridward ups.firmware", "ERR VAR-NOT-SUPPORTED\n"},
             {"GET CMDDESC gridward load.off", "ERR CMD-NOT-SUPPORTED\n"},
             {"GET UPSDESC gridward", "UPSDESC gridward \"Zolvan TORVALE UPS watched by gwlog\"\n"},
             {"GET NUMLOGINS gridward", "NUMLOGINS gridward 0\n"},
             {"LIST UPS", "BEGIN LIST UPS\nUPS gridward \"Zolvan TORVALE UPS watched by gwlog\"\nEND LIST UPS\n"},
             {"LIST UPS gridward", "ERR INVALID-ARGUMENT\n"},
             {"LIST VAR gridward",
              "BEGIN LIST VAR gridward\nVAR gridward battery.runtime \"2700\"\nVAR gridward ups.alarm \"Low Battery\"\n"
              "VAR gridward ups.status \"OL \\\"x\\\"\"\nEND LIST VAR gridward\n"},
             {"LIST VAR nope", "ERR UNKNOWN-UPS\n"},
             {"LIST RW gridward", "BEGIN LIST RW gridward\nEND LIST RW gridward\n"},
             {"LIST CMD gridward", "BEGIN LIST CMD gridward\nEND LIST CMD gridward\n"},
             {"LIST ENUM gridward ups.status", "BEGIN LIST ENUM gridward ups.status\nEND LIST ENUM gridward ups.status\n"},
             {"LIST RANGE gridward ups.status",
              "BEGIN LIST RANGE gridward ups.status\nEND LIST RANGE gridward ups.status\n"},
             {"LIST ENUM gridward ups.firmware", "ERR VAR-NOT-SUPPORTED\n"},
             {"LIST ENUM gridward", "ERR INVALID-ARGUMENT\n"},
             {"LIST CLIENT gridward", "BEGIN LIST CLIENT gridward\nEND LIST CLIENT gridward\n"},
             {"LIST NOTHING gridward", "ERR INVALID-ARGUMENT\n"},
             {"LIST", "ERR INVALID-ARGUMENT\n"},
             // Read-only: nothing reaches gwlog or the UPS.
             {"SET VAR gridward ups.delay.shutdown 30", "ERR ACCESS-DENIED\n"},
             {"SET VAR other ups.delay.shutdown 30", "ERR UNKNOWN-UPS\n"},
             {"SET VAR gridward ups.delay.shutdown", "ERR INVALID-ARGUMENT\n"},
             {"INSTCMD gridward load.off", "ERR ACCESS-DENIED\n"},
             {"INSTCMD gridward load.off.delay 120", "ERR ACCESS-DENIED\n"},
             {"INSTCMD gridward", "ERR INVALID-ARGUMENT\n"},
             {"FSD gridward", "ERR ACCESS-DENIED\n"},
             {"PRIMARY gridward", "ERR ACCESS-DENIED\n"},
             {"MASTER gridward", "ERR ACCESS-DENIED\n"},
             {"PRIMARY other", "ERR UNKNOWN-UPS\n"},
             {"REQ gridward ups.status", "ERR UNKNOWN-COMMAND\n"},
             {"GET VAR \"gridward", "ERR INVALID-ARGUMENT\n"},
             {"LOGOUT", "OK Goodbye\n"},
         },
         "fresh");
    // Called directly, because line() itself sets no limit on length. The session object still
    // answers after LOGOUT, since ending the connection is left to its owner.
    std::string answer;
    s.too_long(answer);
    EXPECT_EQ(answer, "ERR INVALID-ARGUMENT\n");
}

// A NUL inside a word is no end of it: such a word matches none of ours, and so is
// never repeated in an answer.
TEST_F(nut_session_rig, a_nul_is_no_end_of_a_word) {
    nut_session s(service, "127.0.0.1");
    using namespace std::string_literals;
    // Strings rather than C strings, and literals with the s suffix, so that the bytes after the
    // NUL are kept. The character after \0 must not be a digit from 0 to 7, or it would become
    // part of the escape.
    struct row {
        std::string request, answer;
    };
    // The error shows which word failed to match: the kind of request, the UPS, the variable or
    // the command.
    for (const row& r : {row{"LIST VAR\0X gridward"s, "ERR INVALID-ARGUMENT\n"},
                         row{"GET VAR gridward\0junk ups.status"s, "ERR UNKNOWN-UPS\n"},
                         row{"GET VAR gridward ups.status\0junk"s, "ERR VAR-NOT-SUPPORTED\n"},
                         row{"GET DESC gridward ups.status\0junk"s, "ERR VAR-NOT-SUPPORTED\n"},
                         row{"VER\0"s, "ERR UNKNOWN-COMMAND\n"}}) {
        std::string answer;
        s.line(r.request, answer);
        EXPECT_EQ(answer, r.answer) << r.request;
    }
}

// What needs gwlog's data says why it has none; the rest answers as ever.
TEST_F(nut_session_rig, without_data_the_reads_say_why) {
    // The variables from SetUp stay in the view, so it is the state alone that holds the reads
    // back.
    struct state_row {
        ups_view::data state;
        const char* error;
    };
    for (state_row st : {state_row{ups_view::data::no_resident, "ERR DRIVER-NOT-CONNECTED\n"},
                         state_row{ups_view::data::stale, "ERR DATA-STALE\n"}}) {
        view.state = st.state;
        // A new session for each state, because a user name can be set only once. The one before
        // has gone by then and taken its login with it, so NUMLOGINS starts from 0 again.
        nut_session s(service, "127.0.0.1");
        // A wrong UPS is told even without data, because the name is checked first. DESC still
        // answers, as it describes a variable without reading its value.
        talk(s,
             {
                 {"GET VAR gridward ups.status", st.error},
                 {"GET TYPE gridward ups.status", st.error},
                 {"LIST VAR gridward", st.error},
                 {"LIST RW gridward", st.error},
                 {"LIST CMD gridward", st.error},
                 {"LIST ENUM gridward ups.status", st.error},
                 {"LIST RANGE gridward ups.status", st.error},
                 {"GET VAR other ups.status", "ERR UNKNOWN-UPS\n"},
                 {"GET DESC gridward ups.status", "DESC gridward ups.status \"UPS status\"\n"},
                 {"GET UPSDESC gridward", "UPSDESC gridward \"Zolvan TORVALE UPS watched by gwlog\"\n"},
                 {"GET NUMLOGINS gridward", "NUMLOGINS gridward 0\n"},
                 {"LIST UPS", "BEGIN LIST UPS\nUPS gridward \"Zolvan TORVALE UPS watched by gwlog\"\nEND LIST UPS\n"},
                 {"LIST CLIENT gridward", "BEGIN LIST CLIENT gridward\nEND LIST CLIENT gridward\n"},
                 {"USERNAME monuser", "OK\n"},
                 {"PASSWORD secret1", "OK\n"},
                 {"LOGIN gridward", "OK\n"},
             },
             st.error);
    }
}

TEST_F(nut_session_rig, logins_as_upsmon_makes_them_and_as_they_are_counted) {
    // On the heap so that the test can end this one session midway; the others last to the end of
    // the test, before the fixture's service goes.
    auto a = std::make_unique<nut_session>(service, "127.0.0.1");
    nut_session b(service, "192.168.1.7"), c(service, "10.0.0.1");
    // Each refused row must leave the session as it was. Had "USERNAME other" or "PASSWORD again"
    // replaced what was set, the LOGIN near the end would be denied; had the empty password
    // counted, the right one would meet ALREADY-SET-PASSWORD.
    talk(*a,
         {
             {"LOGIN gridward", "ERR USERNAME-REQUIRED\n"},
             {"USERNAME monuser", "OK\n"},
             {"USERNAME other", "ERR ALREADY-SET-USERNAME\n"},
             {"LOGIN gridward", "ERR PASSWORD-REQUIRED\n"},
             {"PASSWORD \"\"", "ERR INVALID-PASSWORD\n"},
             {"PASSWORD secret1", "OK\n"},
             {"PASSWORD again", "ERR ALREADY-SET-PASSWORD\n"},
             {"LOGIN other", "ERR UNKNOWN-UPS\n"},
             {"LOGIN gridward", "OK\n"},
             {"LOGIN gridward", "ERR ALREADY-LOGGED-IN\n"},
         },
         "a");
    // A quoted password is the same word without its quotes. The count is now 2, a and b, and LIST
    // CLIENT names them in the order they logged in.
    talk(b,
         {
             {"USERNAME \"\"", "ERR INVALID-USERNAME\n"},
             {"USERNAME monuser", "OK\n"},
             {"PASSWORD \"secret1\"", "OK\n"},
             {"LOGIN gridward", "OK\n"},
             {"GET NUMLOGINS gridward", "NUMLOGINS gridward 2\n"},
             {"LIST CLIENT gridward",
              "BEGIN LIST CLIENT gridward\nCLIENT gridward 127.0.0.1\nCLIENT gridward 192.168.1.7\n"
              "END LIST CLIENT gridward\n"},
         },
         "b");
    // A wrong password still gets OK, since it is only checked at LOGIN. The refused login is not
    // counted: the number stays 2.
    talk(c,
         {
             {"USERNAME monuser", "OK\n"},
             {"PASSWORD wrong", "OK\n"},
             {"LOGIN gridward", "ERR ACCESS-DENIED\n"},
             {"GET NUMLOGINS gridward", "NUMLOGINS gridward 2\n"},
         },
         "c");
    a.reset();  // its connection ended
    // Asked by c, which never logged in: reading the count needs no login. Only b is left.
    talk(c, {{"GET NUMLOGINS gridward", "NUMLOGINS gridward 1\n"}}, "after a left");
    // Without a users file nobody may log in; reads go on.
    service.users = nullptr;
    // A new session is needed, as c already has its name and password set.
    nut_session d(service, "127.0.0.1");
    // The same name and password that let a in are now refused, so the denial comes from the
    // absent user list alone.
    talk(d,
         {
             {"USERNAME monuser", "OK\n"},
             {"PASSWORD secret1", "OK\n"},
             {"LOGIN gridward", "ERR ACCESS-DENIED\n"},
             {"GET VAR gridward battery.runtime", "VAR gridward battery.runtime \"2700\"\n"},
         },
         "no users");
}

}  // namespace
}  // namespace nut
