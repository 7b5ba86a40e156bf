#pragma once
// The NUT network server of gwpc: one UPS, "gridward", whose variables are what
// gwlog knows (see resident_watch), served in NUT's network protocol to upsc,
// upsmon and whatever else speaks it. A host face of the PC, never inside its
// programs: it looks at gwlog once a second of machine time and answers clients
// at interrupt points, so neither a look nor a client moves a tick of the PC.
#include <memory>
#include <string>

#include "nut/nut_session.h"
#include "nut/nut_users.h"
#include "nut/resident_watch.h"
#include "pc/boot/computer.h"
#include "pc/net/line_server.h"

namespace nut {

constexpr pc::nanoseconds look_interval = pc::ns_per_s;

class nut_server {
public:
    // `version` is what VER answers.
    nut_server(pc::computer& pc, std::string version, pc::net::line_limits limits = {});
    // Listens at `where` ([ADDR:]PORT); with `users_file`, LOGIN takes its users.
    // False with a reason for the user.
    bool open(const std::string& where, const std::string& users_file, std::string& error);
    // Where it listens, with the port the host chose for port 0.
    std::string address() const;
    const ups_view& view() const { return watch_.view(); }

private:
    pc::computer& pc_;
    resident_watch watch_;
    nut_users users_;
    nut_service service_;
    pc::net::line_server server_;
    pc::net::listen_address where_;
    pc::nanoseconds next_look_ = 0;
};

}  // namespace nut
