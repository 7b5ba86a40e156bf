#include "pc/vnc/vnc_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rfb/rfb.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "pc/vnc/vnc_keys.h"

namespace pc {

namespace {

// How long a connection that has said nothing is taken for a VNC viewer waiting
// for the server to speak first; a browser sends its WebSocket request at once.
constexpr auto quiet_viewer = std::chrono::milliseconds(100);
// A connection that has begun a request may take this long to finish it, and a
// viewer this long from connecting to being shown the screen (its password
// included); then it is closed.
constexpr auto request_limit = std::chrono::seconds(2);
constexpr auto handshake_limit = std::chrono::seconds(30);
// Requests for the web page that wait their turn, and how long one may take.
constexpr size_t web_waiting_max = 32;
constexpr auto web_request_limit = std::chrono::seconds(10);
// The longest the library waits for the rest of a message a viewer has begun,
// or for room to send: the PC stands still meanwhile, so a viewer that leaves a
// message half sent is dropped soon.
constexpr int client_wait_ms = 100;
// Room for a whole picture unencoded (640 x 350 x 4 bytes) in the socket, so a
// viewer that reads more slowly than it asks never makes the server wait.
constexpr int send_buffer = 2 << 20;

void say_nothing(const char*, ...) {}

bool starts_with(const char* p, size_t n, const char* prefix) {
    size_t k = std::strlen(prefix);
    return n >= k && std::memcmp(p, prefix, k) == 0;
}

// A prefix of `word` (what has come so far may be its beginning).
bool could_be(const char* p, size_t n, const char* word) {
    size_t k = std::min(n, std::strlen(word));
    return std::memcmp(p, word, k) == 0;
}

void tune_socket(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
}

// What the server keeps of a viewer, behind the library's record.
struct viewer {
    vnc_keyboard keyboard;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
};

// One more viewer than the server takes is told so, as RFB 3.3 refuses a
// connection, and closed.
void refuse(int fd, const char* why) {
    std::string msg = "RFB 003.003\n";
    uint32_t zero = 0, len = htonl(uint32_t(std::strlen(why)));
    msg.append(reinterpret_cast<const char*>(&zero), 4);
    msg.append(reinterpret_cast<const char*>(&len), 4);
    msg += why;
    (void)::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(fd);
}

}  // namespace

struct vnc_calls {
    static vnc_server& server(rfbClientPtr cl) { return *static_cast<vnc_server*>(cl->screen->screenData); }

    static void key(rfbBool down, rfbKeySym keysym, rfbClientPtr cl) {
        auto* v = static_cast<viewer*>(cl->clientData);
        uint16_t word;
        if (v && v->keyboard.key(down, keysym, word)) server(cl).input_.key(word);
    }

    static void pointer(int mask, int x, int y, rfbClientPtr cl) {
        vnc_server& s = server(cl);
        // The mouse driver counts in pixels of 640 x 350 in every mode (the MDA's
        // picture is 720 wide).
        int sx = std::clamp(x * 640 / std::max(cl->screen->width, 1), 0, 639);
        int sy = std::clamp(y * 350 / std::max(cl->screen->height, 1), 0, 349);
        // RFB's buttons are left, middle, right in bits 0-2 (3 and 4 a wheel).
        int buttons = (mask & 1 ? 1 : 0) | (mask & 4 ? 2 : 0) | (mask & 2 ? 4 : 0);
        if (sx == s.pointer_x_ && sy == s.pointer_y_ && buttons == s.pointer_buttons_) return;
        s.pointer_x_ = sx;
        s.pointer_y_ = sy;
        s.pointer_buttons_ = buttons;
        s.input_.mouse(sx, sy, buttons);
    }

    static void gone(rfbClientPtr cl) {
        delete static_cast<viewer*>(cl->clientData);
        cl->clientData = nullptr;
        --server(cl).viewers_;
    }

    static rfbNewClientAction arrived(rfbClientPtr cl) {
        vnc_server& s = server(cl);
        cl->clientData = new viewer;
        cl->clientGoneHook = &gone;
        ++s.viewers_;
        return RFB_CLIENT_ACCEPT;
    }
};

vnc_server::vnc_server(machine& m, const devices::video_adapter& video, input_sink& input)
    : m_(m), video_(video), input_(input) {}

vnc_server::~vnc_server() {
    if (screen_) {
        // The library closes its web listeners: the stand-in, and the real one here.
        if (web_listen_fd_ >= 0) {
            screen_->httpListenSock = web_dummy_fd_[1];
            screen_->httpListen6Sock = web_dummy_fd_[1];
            web_dummy_fd_[1] = -1;
            ::close(web_listen_fd_);
        }
        rfbShutdownServer(screen_, TRUE);
        rfbScreenCleanup(screen_);
    }
    for (pending& p : pending_) ::close(p.fd);
    for (pending& p : web_waiting_) ::close(p.fd);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    for (int fd : web_dummy_fd_)
        if (fd >= 0) ::close(fd);
    std::fill(password_.begin(), password_.end(), '\0');
}

bool vnc_server::open(const vnc_config& c, std::string& error) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(c.port));
    if (::inet_pton(AF_INET, c.address.c_str(), &addr.sin_addr) != 1)
        return error = "VNC: \"" + c.address + "\" is not an IPv4 address", false;
    std::string where = c.address + ":" + std::to_string(c.port);
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    if (listen_fd_ >= 0) ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 8) != 0)
        return error = "VNC: cannot listen on " + where + ": " + std::strerror(errno), false;
    if (!c.web_dir.empty()) {
        struct stat st {};
        if (::stat(c.web_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return error = "VNC: " + c.web_dir + " is not a directory", false;
    }

    // The library's own lines would land on the frontend's screen; the server
    // says what matters itself.
    rfbLog = say_nothing;
    rfbErr = say_nothing;
    rfbMaxClientWait = client_wait_ms;

    // The picture is fixed by the card: 640 x 350, the MDA's 720 x 350.
    int width = video_.monochrome() ? 720 : 640, height = devices::ega_planes::height;
    int argc = 0;
    screen_ = rfbGetScreen(&argc, nullptr, width, height, 8, 3, 4);
    if (!screen_) return error = "VNC: cannot set up the server", false;
    shown_.width = width;
    shown_.height = height;
    shown_.pixels.assign(size_t(width) * size_t(height), 0);
    screen_->frameBuffer = reinterpret_cast<char*>(shown_.pixels.data());
    // Pixels as the adapter makes them: 0xRRGGBB in a 32-bit word.
    screen_->serverFormat.redShift = 16;
    screen_->serverFormat.greenShift = 8;
    screen_->serverFormat.blueShift = 0;
    screen_->desktopName = "gwpc";
    screen_->screenData = this;
    // The server accepts its connections itself (see sort_out_pending).
    screen_->autoPort = FALSE;
    screen_->port = 0;
    screen_->ipv6port = 0;
    screen_->socketState = RFB_SOCKET_READY;
    screen_->listenInterface = addr.sin_addr.s_addr;
    screen_->alwaysShared = TRUE;
    screen_->deferUpdateTime = 0;
    screen_->deferPtrUpdateTime = 0;
    screen_->maxClientWait = client_wait_ms;
    // No pointer drawn into the picture: each viewer shows its own at the place the
    // PC's mouse driver is told.
    screen_->cursor = nullptr;
    screen_->kbdAddEvent = &vnc_calls::key;
    screen_->ptrAddEvent = &vnc_calls::pointer;
    screen_->newClientHook = &vnc_calls::arrived;
    if (!c.password.empty()) {
        password_ = c.password;
        passwords_ = {password_.data(), nullptr};
        screen_->authPasswdData = passwords_.data();
        screen_->passwordCheck = rfbCheckPasswordByList;
    }
    if (!c.web_dir.empty()) {
        web_dir_ = c.web_dir;
        screen_->httpDir = web_dir_.data();
        screen_->httpPort = c.web_port;
        screen_->http6Port = 0;
    }
    rfbInitServer(screen_);
    if (!c.web_dir.empty()) {
        if (screen_->httpListenSock < 0)
            return error = "VNC: cannot serve the web page on " + c.address + ":" + std::to_string(c.web_port) +
                           ": " + std::strerror(errno),
                   false;
        // The library's HTTP server takes one connection at a time and drops the
        // one it serves when another comes: the server accepts them itself and
        // queues them. The library is left listeners that never have a caller (the
        // write end of a pipe is never readable), its IPv6 one too, which it looks
        // at without asking whether it has one.
        if (::pipe2(web_dummy_fd_, O_CLOEXEC) != 0)
            return error = std::string("VNC: cannot set up the web page: ") + std::strerror(errno), false;
        web_listen_fd_ = screen_->httpListenSock;
        ::fcntl(web_listen_fd_, F_SETFL, ::fcntl(web_listen_fd_, F_GETFL) | O_NONBLOCK);
        ::fcntl(web_listen_fd_, F_SETFD, FD_CLOEXEC);
        screen_->httpListenSock = web_dummy_fd_[1];
        if (screen_->httpListen6Sock >= 0) ::close(screen_->httpListen6Sock);
        screen_->httpListen6Sock = web_dummy_fd_[1];
    }

    host_source s;
    s.fd = listen_fd_;
    s.service = [this] { service(); };
    s.more_fds = [this](std::vector<int>& out) { fds(out); };
    // Nobody connected: looked at only when someone calls. With a viewer, a caller
    // still to sort out or the web page in use, at every relax() as the library wants.
    s.when_readable = true;
    s.waiting = [this] {
        return viewers_ > 0 || !pending_.empty() || !web_waiting_.empty() || (screen_ && screen_->httpSock >= 0);
    };
    m_.add_host_source(std::move(s));
    return true;
}

void vnc_server::fds(std::vector<int>& out) const {
    for (const pending& p : pending_) out.push_back(p.fd);
    if (!screen_) return;
    if (web_listen_fd_ >= 0) out.push_back(web_listen_fd_);
    if (screen_->httpSock >= 0) out.push_back(screen_->httpSock);
    rfbClientIteratorPtr i = rfbGetClientIterator(screen_);
    for (rfbClientPtr cl = rfbClientIteratorNext(i); cl; cl = rfbClientIteratorNext(i))
        if (cl->sock >= 0) out.push_back(cl->sock);
    rfbReleaseClientIterator(i);
}

void vnc_server::service() {
    accept_connections();
    if (!pending_.empty()) sort_out_pending();
    if (web_listen_fd_ >= 0) serve_web_page();
    if (viewers_ == 0 && screen_->httpSock < 0) return;
    // Input from the viewers (keys, the pointer, update requests), the web page,
    // and the updates asked for that are ready.
    rfbProcessEvents(screen_, 0);
    if (web_listen_fd_ >= 0) serve_web_page();
    if (viewers_ > 0) end_stalled_handshakes();
    // Here, and not in the library's calls, which may come while a picture is sent.
    if (watched_ != (viewers_ > 0)) {
        watched_ = viewers_ > 0;
        if (on_watched_) on_watched_(watched_);
    }
}

void vnc_server::join_present() {
    std::function<bool()> front = m_.present;
    auto both = [this, front] {
        bool drew = front && front();
        return present() || drew;
    };
    if (front) m_.present = both;
    else on_watched_ = [this, both](bool watched) { m_.present = watched ? std::function<bool()>(both) : nullptr; };
}

void vnc_server::serve_web_page() {
    auto now = host_clock::now();
    for (;;) {
        int fd = ::accept4(web_listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (web_waiting_.size() >= web_waiting_max) ::close(fd);
        else web_waiting_.push_back({fd, now});
    }
    // A request that does not come whole in time is ended the library's own way:
    // it reads the end of the connection and closes it.
    if (screen_->httpSock >= 0 && now - web_serving_since_ > web_request_limit)
        ::shutdown(screen_->httpSock, SHUT_RDWR);
    while (screen_->httpSock < 0 && !web_waiting_.empty()) {
        pending p = web_waiting_.front();
        web_waiting_.erase(web_waiting_.begin());
        if (now - p.since > web_request_limit) {
            ::close(p.fd);
            continue;
        }
        screen_->httpSock = p.fd;
        web_serving_since_ = now;
    }
}

void vnc_server::accept_connections() {
    for (;;) {
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (viewers_ + int(pending_.size()) >= max_viewers) {
            refuse(fd, "gwpc: too many viewers");
            continue;
        }
        pending_.push_back({fd, host_clock::now()});
    }
}

void vnc_server::sort_out_pending() {
    auto now = host_clock::now();
    for (size_t i = 0; i < pending_.size();) {
        pending p = pending_[i];
        char head[2048];
        ssize_t n = ::recv(p.fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
        auto age = now - p.since;
        enum { wait, quiet, spoken, drop } what = drop;
        if (n > 0) {
            size_t k = size_t(n);
            // A viewer that sends its protocol version before the server's, or a
            // browser whose request has come whole, goes to the library, which
            // then reads it without waiting.
            bool whole_request = std::string_view(head, k).find("\r\n\r\n") != std::string_view::npos;
            if (starts_with(head, k, "RFB ") || (starts_with(head, k, "GET ") && whole_request)) what = spoken;
            else if ((could_be(head, k, "GET ") || could_be(head, k, "RFB ")) && age < request_limit &&
                     k < sizeof head)
                what = wait;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            what = age < quiet_viewer ? wait : quiet;
        }
        if (what == wait) {
            ++i;
            continue;
        }
        pending_.erase(pending_.begin() + long(i));
        if (what == drop) ::close(p.fd);  // gone, or no viewer
        else hand_over(p.fd, what == spoken);
    }
}

void vnc_server::hand_over(int fd, bool has_spoken) {
    tune_socket(fd);
    if (viewers_ == 0) refresh_whole_picture();
    if (has_spoken) {
        rfbNewClient(screen_, fd);
        return;
    }
    // The library waits a while for a WebSocket request on every new connection
    // before it speaks; this viewer has shown that it waits for the server. The
    // library is given a stand-in that has "spoken" at once (the beginning of a
    // viewer's version), greets it, and then the stand-in's descriptor becomes the
    // viewer's connection and the greeting goes on to the viewer.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        ::close(fd);
        return;
    }
    (void)::send(pair[1], "RFB ", 4, MSG_NOSIGNAL);
    rfbClientPtr cl = rfbNewClient(screen_, pair[0]);
    char greeting[64];
    ssize_t n = ::recv(pair[1], greeting, sizeof greeting, MSG_DONTWAIT);
    ::close(pair[1]);
    if (!cl || cl->sock != pair[0] || n <= 0) {
        if (cl && cl->sock == pair[0]) rfbCloseClient(cl);
        ::close(fd);
        return;
    }
    ::dup2(fd, pair[0]);
    ::fcntl(pair[0], F_SETFD, FD_CLOEXEC);
    ::close(fd);
    (void)::send(pair[0], greeting, size_t(n), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void vnc_server::end_stalled_handshakes() {
    auto now = host_clock::now();
    rfbClientIteratorPtr i = rfbGetClientIterator(screen_);
    for (rfbClientPtr cl = rfbClientIteratorNext(i); cl; cl = rfbClientIteratorNext(i)) {
        auto* v = static_cast<viewer*>(cl->clientData);
        if (v && cl->sock >= 0 && cl->state != rfbClientRec::RFB_NORMAL && now - v->since > handshake_limit)
            rfbCloseClient(cl);
    }
    rfbReleaseClientIterator(i);
}

void vnc_server::refresh_whole_picture() {
    stamp_ = stamp_of(video_);
    rgb_image picture = video_.scan_out();
    if (picture.width == shown_.width && picture.height == shown_.height)
        std::copy(picture.pixels.begin(), picture.pixels.end(), shown_.pixels.begin());
    rfbMarkRectAsModified(screen_, 0, 0, shown_.width, shown_.height);
}

bool vnc_server::present() {
    if (viewers_ == 0) return false;
    picture_stamp now = stamp_of(video_);
    if (now == stamp_) return false;
    stamp_ = std::move(now);
    rgb_image picture = video_.scan_out();
    if (picture.width != shown_.width || picture.height != shown_.height) return false;
    picture_box box = changed_box(picture, shown_);
    if (box.empty()) return false;
    for (int y = box.top; y <= box.bottom; ++y) {
        size_t row = size_t(y) * size_t(shown_.width);
        std::copy(picture.pixels.begin() + long(row + size_t(box.left)),
                  picture.pixels.begin() + long(row + size_t(box.right) + 1),
                  shown_.pixels.begin() + long(row + size_t(box.left)));
    }
    rfbMarkRectAsModified(screen_, box.left, box.top, box.right + 1, box.bottom + 1);
    // To each viewer that has asked for a picture, at once.
    rfbClientIteratorPtr i = rfbGetClientIterator(screen_);
    for (rfbClientPtr cl = rfbClientIteratorNext(i); cl; cl = rfbClientIteratorNext(i)) rfbUpdateClient(cl);
    rfbReleaseClientIterator(i);
    return true;
}

}  // namespace pc
