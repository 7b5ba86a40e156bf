#pragma once
// What gwlog knows, as the host learns it from gwlog's own interfaces: its control
// interface on INT 2Fh (the identifier scan and MUX_GET_STATUS, as gridward's
// real-time monitor asks), the files in its program directory on drive C: (its
// settings in GRIDWARD.CNF, its shutdown in PWR_LOG.TXT). Never the simulated UPS:
// a real UPS on a host line is watched the same way.
//
// A look costs the PC nothing: the calls answer at once and no time passes, so the
// machine's ticks are where they would be without it.
#include <string>

#include "nut/event_log_watch.h"
#include "nut/nut_session.h"
#include "nut/ups_variables.h"
#include "pc/boot/computer.h"

namespace nut {

// gwlog polls every 182 ticks (about 10 s).
constexpr pc::nanoseconds poll_period = 182 * 65536 * pc::ns_per_s / pc::pit_hz;

class resident_watch {
public:
    explicit resident_watch(pc::computer& pc) : pc_(pc) {}
    // Asks gwlog and reads its log; at an interrupt point, outside any program's code.
    void look();
    const ups_view& view() const { return view_; }

private:
    bool find_resident();
    // A resident not met before: its program directory, its settings, its log.
    void meet(pc::far_ptr macro_area);
    std::string program_directory_of(pc::far_ptr in_its_memory) const;
    void read_settings();
    void make_view();

    pc::computer& pc_;
    uint8_t mux_id_ = 0;
    pc::far_ptr met_{};  // its macro area: the same for the whole of a resident's life
    std::string directory_;  // canonical, ending with "\"
    resident_settings settings_;
    event_log_watch log_;

    std::string record_;  // the latest whole record
    pc::nanoseconds seen_ = 0, clock_moved_ = 0;  // machine time it was last there, its clock last moved
    ups_view view_;
};

}  // namespace nut
