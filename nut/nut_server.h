#pragma once
// The NUT network server of gwpc: one UPS, "gridward", whose variables are what
// gwlog knows (see watch/resident_watch.h), served in NUT's network protocol to
// upsc, upsmon and whatever else speaks it. A host face of the PC, never inside its
// programs: its view is made again after each look of the watch (once a second of
// machine time) and it answers clients at interrupt points, so neither a look nor a
// client moves a tick of the PC.
#include <memory>
#include <string>

#include "nut/nut_session.h"
#include "nut/nut_users.h"
#include "pc/boot/computer.h"
#include "pc/net/line_server.h"
#include "watch/resident_watch.h"

namespace nut {

// What the watch knows, as NUT tells it: no resident, stale data (no record, or
// one older than a poll period, or a UPS clock that has stood still for three), or
// its variables.
ups_view view_of(const watch::resident_watch& watch, pc::nanoseconds now);

class nut_server {
public:
    // `version` is what VER answers. The watch looks on its own (keep_watching).
    nut_server(pc::computer& pc, watch::resident_watch& watch, std::string version, pc::net::line_limits limits = {});
    // Listens at `where` ([ADDR:]PORT); with `users_file`, LOGIN takes its users.
    // False with a reason for the user.
    bool open(const std::string& where, const std::string& users_file, std::string& error);
    // Where it listens, with the port the host chose for port 0.
    std::string address() const;
    const ups_view& view() const { return view_; }

private:
    pc::computer& pc_;
    watch::resident_watch& watch_;
    ups_view view_;
    nut_users users_;
    nut_service service_;
    pc::net::line_server server_;
    pc::net::listen_address where_;
};

}  // namespace nut
