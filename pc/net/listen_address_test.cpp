/*
 * Runs a table of texts through parse_listen_address and, for those accepted, checks the host, the
 * port and the text that to_string makes of them.
 */
#include "pc/net/listen_address.h"

#include <gtest/gtest.h>

namespace pc::net {
namespace {

TEST(net_listen_address, loopback_unless_an_address_is_given) {
    struct row {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
        const char* shown;
    };
    // Refused rows give only the first two fields; the rest are zero, so their host and shown are
    // null pointers.
    const row rows[] = {
        {"3493", true, "127.0.0.1", 3493, "127.0.0.1:3493"},
        {"0", true, "127.0.0.1", 0, "127.0.0.1:0"},
        {"0.0.0.0:3493", true, "0.0.0.0", 3493, "0.0.0.0:3493"},
        {"192.168.1.20:65535", true, "192.168.1.20", 65535, "192.168.1.20:65535"},
        {"[::1]:3493", true, "::1", 3493, "[::1]:3493"},
        {"", false},
        {"65536", false},
        {"-1", false},
        {"34 93", false},
        {"127.0.0.1:", false},
        {":3493", false},
        {"localhost:3493", false},  // nothing is looked up
        {"1.2.3:3493", false},
        {"::1:3493", false},  // an IPv6 address in brackets only
        {"[nonsense]:3493", false},
        {"[]:3493", false},
    };
    for (const row& r : rows) {
        listen_address a;
        EXPECT_EQ(parse_listen_address(r.text, a), r.ok) << r.text;
        // Must come before the comparisons, which would otherwise build a string from a null
        // pointer.
        if (!r.ok) continue;
        EXPECT_EQ(a.host, r.host) << r.text;
        EXPECT_EQ(a.port, r.port) << r.text;
        EXPECT_EQ(to_string(a), r.shown) << r.text;
    }
}

}  // namespace
}  // namespace pc::net
