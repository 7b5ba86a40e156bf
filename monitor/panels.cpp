#include "monitor/panels.h"

#include <cstdio>
#include <cstring>

#include "monitor/readings.h"
#include "monitor/segments.h"
#include "pc/crt/crt.h"
#include "pc/gfx/gfx.h"
#include "shell/messages.h"

namespace gridward {

namespace {

constexpr int label_color = 7;
constexpr int field_columns = 22;  // a label or the status text is centred in these
constexpr int status_row = 17, status_column = 30;

void put_text(int row, int column, const char* text) {
    gfx_set_text_position(row, column);
    gfx_out_text(text);
}

// n characters of the source at `at`. The resident's record is read field by
// field while drawing: it may change between two fields, which is harmless.
void fetch(const reading_source& s, int at, int n, char* out) {
    if (s.frame) std::memcpy(out, s.frame + at, size_t(n));
    else crt::movedata_from(out, pc::far_ptr{s.record.seg, uint16_t(s.record.off + at)}, uint16_t(n));
    out[n] = 0;
}

// `shown`: the digits the panel shows (0: none yet). A digit covers only the
// digit drawn at its place before, and the places move with the count: a
// reading of another count is drawn on a cleared area, so nothing of the old
// number stays between the new digits.
void draw_value(const frame_rect& edge, const char* text, int& shown) {
    // The digits' area: the panel's inside without the label rows.
    gfx_set_viewport(edge.left + 1, edge.top + 14, edge.right, edge.bottom - 14);
    int digits = number_digits(text);
    if (digits < 0) return;  // not drawn: the old digits stay
    if (shown && digits != shown) clear_number();
    draw_number(text);
    shown = digits;
}

}  // namespace

void draw_panel_labels(char temp_unit) {
    static const char* const labels[panel_count] = {"AC Volts In", "AC Volts Out", "Battery Volts",
                                                    "Temperature", "UPS Status",   "Percent Load"};
    gfx_set_text_color(label_color);
    for (int p = 0; p < panel_count; ++p) {
        char text[32];
        if (p == panel_temperature) std::snprintf(text, sizeof text, "%s \xf8%c", labels[p], temp_unit);
        else std::snprintf(text, sizeof text, "%s", labels[p]);
        int length = int(std::strlen(text));
        put_text(10 + 10 * (p / 3), 3 + 27 * (p % 3) + (field_columns - length) / 2, text);
    }
}

void display_readings(const frame_rect edges[panel_count], int shown_digits[panel_count],
                      const reading_source& source, const ups_type_entry& type, char temp_unit) {
    const reading_places& at = source.frame ? frame_places : record_places;
    char field[8], text[value_text_size];
    mouse_pointer_hide();

    fetch(source, at.volts_in, 3, field);
    digits_text(field, text);
    draw_value(edges[panel_volts_in], text, shown_digits[panel_volts_in]);

    fetch(source, at.volts_out, 3, field);
    digits_text(field, text);
    draw_value(edges[panel_volts_out], text, shown_digits[panel_volts_out]);

    fetch(source, at.battery, 4, field);
    battery_text(field, text);
    draw_value(edges[panel_battery], text, shown_digits[panel_battery]);

    fetch(source, at.temperature - 1, 4, field);
    temperature_text(field[0], field + 1, temp_unit, text);
    draw_value(edges[panel_temperature], text, shown_digits[panel_temperature]);

    if (source.frame) {
        load_text(source.load, text);
    } else {
        fetch(source, at.load, 3, field);
        digits_text(field, text);
    }
    draw_value(edges[panel_load], text, shown_digits[panel_load]);
    gfx_set_viewport_whole_screen();

    char inverter[2], alarm[5];
    fetch(source, at.inverter, 1, inverter);
    fetch(source, at.alarm_word, 4, alarm);
    const char* status = status_text(type, status_number(inverter[0], alarm));
    gfx_set_text_color(label_color);
    put_text(status_row, status_column, "                      ");
    put_text(status_row, status_column + (field_columns - int(std::strlen(status))) / 2, status);
    mouse_pointer_show();
}

}  // namespace gridward
