#include "nut/nut_server.h"

namespace nut {

ups_view view_of(const watch::resident_watch& watch, pc::nanoseconds now) {
    ups_view view;
    if (!watch.resident()) return view;
    bool shutdown = watch.shutdown_logged();
    // Once gwlog has begun its shutdown it polls no more, for good: its last record
    // is what it knows, not a sign of a lost UPS.
    const std::string& record = watch.record();
    bool stale = record.empty() || (!shutdown && (now - watch.record_seen() > watch::poll_period ||
                                                  now - watch.clock_moved() > 3 * watch::poll_period));
    view.state = stale ? ups_view::data::stale : ups_view::data::fresh;
    if (!stale) view.variables = ups_variables(record, watch.settings(), shutdown);
    return view;
}

nut_server::nut_server(pc::computer& pc, watch::resident_watch& watch, std::string version,
                       pc::net::line_limits limits)
    : pc_(pc),
      watch_(watch),
      server_(
          pc.m, limits,
          [this](const std::string& peer) { return std::make_unique<nut_session>(service_, peer); },
          // NUT has no word of its own for a full server.
          "ERR ACCESS-DENIED") {
    service_.view = &view_;
    service_.version = std::move(version);
    watch_.on_look([this] { view_ = view_of(watch_, pc_.m.now()); });
}

bool nut_server::open(const std::string& where, const std::string& users_file, std::string& error) {
    if (!pc::net::parse_listen_address(where, where_)) return error = "--nut " + where + ": not [ADDR:]PORT", false;
    if (!users_file.empty()) {
        if (!users_.load(users_file, error)) return false;
        service_.users = &users_;
    }
    if (!server_.listen(where_, error)) return error = "NUT server: " + error, false;
    where_.port = server_.port();
    return true;
}

std::string nut_server::address() const { return pc::net::to_string(where_); }

}  // namespace nut
