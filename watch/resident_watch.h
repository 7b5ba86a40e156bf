#pragma once
// What gwlog knows, as the host learns it from gwlog's own interfaces: its control
// interface on INT 2Fh (the identifier scan and MUX_GET_STATUS, as gridward's
// real-time monitor asks), the files in its program directory on drive C: (its
// settings in GRIDWARD.CNF, its events and its shutdown in PWR_LOG.TXT). Never the
// simulated UPS: a real UPS on a host line is watched the same way. The host faces
// that tell what gwlog knows (the NUT server, the event lines, the notify command)
// share one watch.
//
// A look costs the PC nothing: the calls answer at once and no time passes, so the
// machine's ticks are where they would be without it.
#include <functional>
#include <string>
#include <vector>

#include "pc/boot/computer.h"
#include "watch/event_log_watch.h"
#include "watch/resident_settings.h"

namespace watch {

// gwlog polls every 182 ticks (about 10 s).
constexpr pc::nanoseconds poll_period = 182 * 65536 * pc::ns_per_s / pc::pit_hz;
// How often the host looks at gwlog's event log, in machine time; its control
// interface is asked as often as the faces need (the NUT server's clients want
// fresh readings every second, the event lines only the resident's directory).
constexpr pc::nanoseconds look_interval = pc::ns_per_s;

class resident_watch {
public:
    explicit resident_watch(pc::computer& pc) : pc_(pc) {}
    resident_watch(const resident_watch&) = delete;
    resident_watch& operator=(const resident_watch&) = delete;

    // From now on, at interrupt points: asks gwlog every `ask_every` of machine time
    // (look), and reads its log every look_interval between.
    void keep_watching(pc::nanoseconds ask_every);
    // Asks gwlog and reads its log; at an interrupt point, outside any program's code.
    void look();
    // Once the PC has stopped: what the log gained since the last look (gwlog's
    // control interface is not asked: no program runs any more).
    void last_look();

    // Told of each line gwlog appends to its event log, from its start on.
    void on_event(std::function<void(const logged_event&)> listener) { event_listeners_.push_back(std::move(listener)); }
    // Told after each look that asked gwlog.
    void on_look(std::function<void()> listener) { look_listeners_.push_back(std::move(listener)); }

    // What the last look found.
    bool resident() const { return mux_id_ != 0 && !(met_ == pc::far_ptr{}); }
    const resident_settings& settings() const { return settings_; }
    bool shutdown_logged() const { return log_.shutdown_logged(); }
    // The latest whole status record ("" before the first), the machine time it was
    // last there, and when the UPS clock in it last moved.
    const std::string& record() const { return record_; }
    pc::nanoseconds record_seen() const { return seen_; }
    pc::nanoseconds clock_moved() const { return clock_moved_; }

private:
    bool find_resident();
    // A resident not met before: its program directory, its settings, its log.
    void meet(pc::far_ptr macro_area);
    std::string program_directory_of(pc::far_ptr in_its_memory) const;
    void read_settings();
    void take_status();
    void tell(const logged_event& e);

    pc::computer& pc_;
    uint8_t mux_id_ = 0;
    pc::far_ptr met_{};  // its macro area: the same for the whole of a resident's life
    std::string directory_;  // canonical, ending with "\"
    resident_settings settings_;
    event_log_watch log_;
    bool log_started_ = false;
    std::vector<std::function<void(const logged_event&)>> event_listeners_;
    std::vector<std::function<void()>> look_listeners_;
    pc::nanoseconds next_look_ = 0, next_ask_ = 0;

    std::string record_;  // the latest whole record
    pc::nanoseconds seen_ = 0, clock_moved_ = 0;  // machine time it was last there, its clock last moved
};

}  // namespace watch
