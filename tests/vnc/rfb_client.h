#pragma once
// A small RFB viewer of the tests' own: it asks for raw pixels, so the picture it
// gets is exactly the framebuffer the server holds, and it types keys and moves
// the pointer. RFB 3.8 without a password; every read waits at most a few seconds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pc/devices/rgb_image.h"

namespace pc::testing {

class rfb_client {
public:
    ~rfb_client() { close(); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool connect(int port, std::string& why) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return why = "no connection", false;
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string version;
        if (!read(12, version) || version.rfind("RFB 003.", 0) != 0) return why = "no greeting: " + version, false;
        send("RFB 003.008\n");
        std::string n, types;
        if (!read(1, n) || n[0] == 0 || !read(size_t(uint8_t(n[0])), types)) return why = "no security types", false;
        if (types.find('\x01') == std::string::npos) return why = "the server wants a password", false;
        send(std::string(1, '\x01'));
        std::string result;
        if (!read(4, result) || result != std::string(4, '\0')) return why = "refused", false;
        send(std::string(1, '\x01'));  // shared: other viewers stay
        std::string init;
        if (!read(24, init)) return why = "no server init", false;
        width = be16(init, 0);
        height = be16(init, 2);
        std::string name;
        if (!read(be32(init, 20), name)) return why = "no desktop name", false;
        desktop_name = name;
        // 32-bit pixels 0x00RRGGBB, little-endian; raw rectangles only.
        std::string format{0, 0, 0, 0, 32, 24, 0, 1, 0, (char)255, 0, (char)255, 0, (char)255, 16, 8, 0, 0, 0, 0};
        send(format);
        send(std::string{2, 0, 0, 1, 0, 0, 0, 0});
        picture.width = width;
        picture.height = height;
        picture.pixels.assign(size_t(width) * size_t(height), 0);
        return true;
    }

    // Asks for the picture (whole, or what changed since the last) and takes one
    // update; false when none came in time.
    bool update(bool incremental, int timeout_ms = 5000) {
        std::string req{3, char(incremental ? 1 : 0), 0, 0, 0, 0};
        req += char(width >> 8);
        req += char(width);
        req += char(height >> 8);
        req += char(height);
        send(req);
        return take_update(timeout_ms);
    }
    bool take_update(int timeout_ms) {
        for (;;) {
            std::string type;
            if (!read(1, type, timeout_ms)) return false;
            if (type[0] == 2) continue;  // the bell
            if (type[0] != 0) return false;
            std::string head;
            if (!read(3, head, timeout_ms)) return false;
            int rects = be16(head, 1);
            for (int i = 0; i < rects; ++i) {
                std::string r;
                if (!read(12, r, timeout_ms)) return false;
                int x = be16(r, 0), y = be16(r, 2), w = be16(r, 4), h = be16(r, 6);
                if (be32(r, 8) != 0 || x + w > width || y + h > height) return false;
                std::string px;
                if (!read(size_t(w) * size_t(h) * 4, px, timeout_ms)) return false;
                for (int row = 0; row < h; ++row)
                    std::memcpy(&picture.pixels[size_t(y + row) * size_t(width) + size_t(x)],
                                px.data() + size_t(row) * size_t(w) * 4, size_t(w) * 4);
            }
            return true;
        }
    }

    void key(uint32_t keysym, bool down) {
        std::string m{4, char(down ? 1 : 0), 0, 0};
        m += be32_text(keysym);
        send(m);
    }
    void press(uint32_t keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    void pointer(int x, int y, int mask) {
        std::string m{5, char(mask)};
        m += char(x >> 8);
        m += char(x);
        m += char(y >> 8);
        m += char(y);
        send(m);
    }

    int width = 0, height = 0;
    std::string desktop_name;
    rgb_image picture;

private:
    static int be16(const std::string& s, size_t at) { return uint8_t(s[at]) << 8 | uint8_t(s[at + 1]); }
    static size_t be32(const std::string& s, size_t at) { return size_t(be16(s, at)) << 16 | size_t(be16(s, at + 2)); }
    static std::string be32_text(uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    }
    void send(const std::string& s) { (void)::send(fd_, s.data(), s.size(), MSG_NOSIGNAL); }
    bool read(size_t n, std::string& out, int timeout_ms = 5000) {
        out.assign(n, '\0');
        size_t got = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (got < n) {
            int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                               .count());
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
            ssize_t k = ::recv(fd_, &out[got], n - got, 0);
            if (k <= 0) return false;
            got += size_t(k);
        }
        return true;
    }

    int fd_ = -1;
};

}  // namespace pc::testing
