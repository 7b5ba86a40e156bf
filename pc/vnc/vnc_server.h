#pragma once
// The VNC server, a host face of the PC: the adapter's picture for any number of
// RFB viewers (libvncserver speaks the protocol, plain and over WebSockets, and
// serves noVNC's page), their keys through the one key table and their pointer
// to the mouse driver. It runs on the CPU's thread like the frontends: service()
// at every relax() and when a socket is readable, present() when the machine
// shows its screen. Without a viewer it costs nothing: no wake-ups, no pictures;
// with one, only a changed picture is sent, and only the part that changed.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/devices/rgb_image.h"
#include "pc/devices/video_adapter.h"
#include "pc/front/input_sink.h"
#include "pc/front/picture_change.h"
#include "pc/machine/machine.h"

struct _rfbScreenInfo;
struct _rfbClientRec;

namespace pc {

struct vnc_config {
    std::string address = "127.0.0.1";  // IPv4
    int port = 5900;
    std::string password;  // empty: viewers need none
    std::string web_dir;   // noVNC's files, served on web_port; empty: no web page
    int web_port = 0;
};

class vnc_server {
public:
    static constexpr int max_viewers = 8;

    vnc_server(machine& m, const devices::video_adapter& video, input_sink& input);
    ~vnc_server();
    vnc_server(const vnc_server&) = delete;
    vnc_server& operator=(const vnc_server&) = delete;

    // Listens. False with a reason (an address in use, a web directory that is not one).
    bool open(const vnc_config& c, std::string& error);
    // Sends the viewers what changed since the last picture; true when something did.
    bool present();
    int viewers() const { return viewers_; }
    // The server shows its pictures when the machine shows its screen: beside the
    // frontend's, or, with none, only while a viewer watches (an unwatched
    // headless PC keeps its long sleeps).
    void join_present();

private:
    using host_clock = std::chrono::steady_clock;
    // A connection not yet handed to the library: until it has said whether it
    // speaks WebSockets (a browser's request comes at once) or waits for the
    // server to speak first (an RFB viewer).
    struct pending {
        int fd = -1;
        host_clock::time_point since;
    };

    void service();
    void fds(std::vector<int>& out) const;
    void accept_connections();
    void sort_out_pending();
    void hand_over(int fd, bool has_spoken);
    void end_stalled_handshakes();
    void refresh_whole_picture();
    void serve_web_page();

    // The library's calls, through its records.
    friend struct vnc_calls;

    machine& m_;
    const devices::video_adapter& video_;
    input_sink& input_;
    _rfbScreenInfo* screen_ = nullptr;
    int listen_fd_ = -1;
    int web_dummy_fd_[2] = {-1, -1};
    // The web page's connections, taken by the server and given to the library's
    // HTTP server one at a time, as it serves them (a browser asks for noVNC's
    // many files at once).
    int web_listen_fd_ = -1;
    std::vector<pending> web_waiting_;
    host_clock::time_point web_serving_since_;
    std::vector<pending> pending_;
    int viewers_ = 0;
    bool watched_ = false;
    std::function<void(bool)> on_watched_;
    picture_stamp stamp_;
    rgb_image shown_;  // the library's framebuffer: what the viewers are sent
    std::string web_dir_;
    std::string password_;
    std::vector<char*> passwords_;  // the library's list: the password, then null
    int pointer_x_ = -1, pointer_y_ = -1, pointer_buttons_ = 0;
};

}  // namespace pc
