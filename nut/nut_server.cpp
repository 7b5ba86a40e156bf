#include "nut/nut_server.h"

namespace nut {

nut_server::nut_server(pc::computer& pc, std::string version, pc::net::line_limits limits)
    : pc_(pc),
      watch_(pc),
      server_(
          pc.m, limits,
          [this](const std::string& peer) { return std::make_unique<nut_session>(service_, peer); },
          // NUT has no word of its own for a full server.
          "ERR ACCESS-DENIED") {
    service_.view = &watch_.view();
    service_.version = std::move(version);
}

bool nut_server::open(const std::string& where, const std::string& users_file, std::string& error) {
    if (!pc::net::parse_listen_address(where, where_)) return error = "--nut " + where + ": not [ADDR:]PORT", false;
    if (!users_file.empty()) {
        if (!users_.load(users_file, error)) return false;
        service_.users = &users_;
    }
    if (!server_.listen(where_, error)) return error = "NUT server: " + error, false;
    where_.port = server_.port();
    pc::host_source looks;
    looks.input = false;
    looks.service = [this] {
        pc::nanoseconds now = pc_.m.now();
        if (now < next_look_) return;
        next_look_ = now + look_interval;
        watch_.look();
    };
    pc_.m.add_host_source(std::move(looks));
    return true;
}

std::string nut_server::address() const { return pc::net::to_string(where_); }

}  // namespace nut
