#pragma once
// The monitor's six panels: their labels, and the readings drawn into them from
// a status frame (the port or the modem) or from the resident's status record.
#include "common/ups_types.h"
#include "pc/crt/crt.h"
#include "shell/frames.h"

namespace gridward {

enum monitor_panel {
    panel_volts_in,
    panel_volts_out,
    panel_battery,
    panel_temperature,
    panel_status,
    panel_load,
};

// The labels, centred in 22 columns under each panel's digits, in light grey.
void draw_panel_labels(char temp_unit);

// Where one display takes its readings from.
struct reading_source {
    const char* frame = nullptr;  // the cycle's status frame (80 characters), or
    crt::far_ptr record;  // the resident's status record, read as it is drawn
    int load = -1;                // the cycle's load, with a frame
};

// Draws panels 0-3 and 5 with their numbers, then the status text of panel 4,
// with the mouse pointer hidden. `shown_digits` holds how many digits each
// panel shows (0: none since its frame was drawn) and is kept up to date.
void display_readings(const frame_rect edges[panel_count], int shown_digits[panel_count],
                      const reading_source& source, const ups_type_entry& type, char temp_unit);

}  // namespace gridward
