#pragma once
// Where a host face listens: "[ADDR:]PORT" from the command line. The address is
// loopback unless one is given; it is numeric (an IPv4 address, or an IPv6 one in
// brackets), so that nothing is looked up on the network before the PC boots.
#include <cstdint>
#include <string>

namespace pc::net {

struct listen_address {
    std::string host = "127.0.0.1";  // numeric, without brackets
    uint16_t port = 0;               // 0: the host chooses one
    bool ipv6 = false;
};

// False when `text` is no [ADDR:]PORT: PORT 0 to 65535, ADDR "a.b.c.d" or "[v6]".
bool parse_listen_address(const std::string& text, listen_address& out);
// "127.0.0.1:3493", "[::1]:3493".
std::string to_string(const listen_address& a);

}  // namespace pc::net
