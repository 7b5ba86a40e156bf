#include "link/ups_link.h"

#include <cstring>

namespace gridward {

void send_unpaced(serial_port& port, const char* text) {
    for (const char* p = text; *p; ++p) port.serial_putc(uint8_t(*p));
}

void send_paced(serial_port& port, const char* text, double seconds) {
    for (const char* p = text; *p; ++p) {
        port.serial_putc(uint8_t(*p));
        port.wait_seconds(seconds);
    }
}

void wait_for_quiet(serial_port& port) {
    int n = 0;
    while (port.serial_rx_count() > n) {
        n = port.serial_rx_count();
        port.wait_seconds(0.2);
    }
}

int ups_type_check(ups_link_state& state, serial_port& port, const link_notices& notices,
                   const ups_access_codes& codes, int port_index) {
    if (state.ups_type != -1 && port_index == state.kept_port) return state.ups_type;
    kit_window* popup = notices.show_popup(notices.data, "Checking Zolvan UPS type...");
    state.kept_port = port_index;
    char probe[48];
    ups_parameter_probe_text(codes, probe, sizeof probe);
    send_unpaced(port, probe);
    port.wait_seconds(0.2);
    wait_for_quiet(port);
    if (std::strstr(port.serial_read(port.serial_rx_count()), "=>")) {
        notices.remove_popup(notices.data, popup);
        return state.ups_type = 0;
    }
    send_paced(port, ups_echo_on, 0.1);
    port.wait_seconds(0.2);
    wait_for_quiet(port);
    if (std::strstr(port.serial_read(port.serial_rx_count()), "OK")) {
        send_paced(port, ups_echo_off, 0.1);
        notices.remove_popup(notices.data, popup);
        return state.ups_type = 1;
    }
    state.ups_type = -1;
    notices.remove_popup(notices.data, popup);
    notices.message_box(notices.data, "Unknown UPS.", 3);
    return -1;
}

int query_load(ups_link_state& state, serial_port& port) {
    int type = state.ups_type;
    auto query = [&] { return type == 1 ? ups_load_query_type1 : state.use_d22 ? ups_load_query_d22 : ups_load_query_d16; };
    send_paced(port, query(), 0.1);
    port.wait_seconds(0.5);
    if (type == 0 && !state.load_query_made) {
        // Once a run: a UPS whose "D 16" answer has no "%" is asked "D 22" from now on.
        state.load_query_made = true;
        if (!std::strchr(port.serial_read(port.serial_rx_count()), '%')) state.use_d22 = true;
        send_paced(port, query(), 0.1);
        port.wait_seconds(0.5);
    }
    const char* answer = port.serial_read(port.serial_rx_count());
    int load = type == 1 ? load_at_start(answer) : load_after_percent(answer);
    port.serial_flush();
    return load;
}

int request_status_frame(serial_port& port, int ups_type, char frame[status_frame_length + 1],
                         const std::function<bool()>& abort) {
    send_paced(port, ups_status_request, 0.1);
    int needed = 84 - 2 * ups_type;
    port.ticks().tick_counter = 92;
    while (port.serial_rx_count() < needed && port.ticks().tick_counter) {
        if (abort && abort()) break;
        crt::relax();
    }
    if (port.serial_rx_count() < needed) return 0;
    const char* answer = port.serial_read(port.serial_rx_count());
    std::memcpy(frame, answer + (ups_type == 1 ? frame_offset_type1 : frame_offset_type0), status_frame_length);
    frame[status_frame_length] = 0;
    port.serial_flush();
    return 1;
}

}  // namespace gridward
