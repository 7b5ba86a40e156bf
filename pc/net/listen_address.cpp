/*
 * Turns "[ADDR:]PORT" text into a listen_address and back, checking port and address by syntax
 * alone.
 */
#include "pc/net/listen_address.h"

#include <arpa/inet.h>

namespace pc::net {

namespace {

bool parse_port(const std::string& text, uint16_t& out) {
    // Five digits at most, so the sum stays within 99999 and cannot overflow before the range
    // check.
    if (text.empty() || text.size() > 5) return false;
    unsigned v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + unsigned(c - '0');
    }
    if (v > 65535) return false;
    out = uint16_t(v);
    return true;
}

}  // namespace

bool parse_listen_address(const std::string& text, listen_address& out) {
    listen_address a;
    // The last colon splits, since an IPv6 address has its own: "[::1]:3493" gives "[::1]" and
    // "3493".
    size_t colon = text.rfind(':');
    std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    if (!parse_port(port, a.port)) return false;
    if (colon != std::string::npos) {
        std::string host = text.substr(0, colon);
        unsigned char bytes[16];
        if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
            if (::inet_pton(AF_INET6, host.c_str(), bytes) != 1) return false;
            a.ipv6 = true;
        } else if (::inet_pton(AF_INET, host.c_str(), bytes) != 1) {
            return false;
        }
        a.host = host;
    }
    // Written only on success, so a refused text leaves the caller's value untouched.
    out = a;
    return true;
}

std::string to_string(const listen_address& a) {
    return (a.ipv6 ? "[" + a.host + "]" : a.host) + ":" + std::to_string(a.port);
}

}  // namespace pc::net
