/*
 * Holds the conversations with the UPS on an open port: finding its type, asking its load,
 * fetching a status frame, and opening and closing its command line. Each sends a text and then
 * judges what has gathered in the port's receive ring. The type found is kept in ups_link_state
 * and selects the table entry with the queries and answer layout, so the type check has to succeed
 * before a load query or status request.
 */
#include "link/ups_link.h"

#include <cstring>

namespace gridward {

namespace {

constexpr double command_pace = 0.1;
// About 5 seconds at 18.2 ticks a second.
constexpr uint16_t frame_wait_ticks = 92;

// A session's texts: paced as the type wants them, or back to back.
void send_session_text(serial_port& port, const char* text, double pace) {
    // A pace of 0 in the type's entry means back to back.
    if (pace > 0) send_paced(port, text, pace);
    else send_unpaced(port, text);
}

}  // namespace

// Stops when 0.2 s brings nothing new: counts of 12, 30, 30 end it at the second 30. The
// characters stay in the ring. An empty ring returns at once, so callers first wait for the answer
// to begin.
void wait_for_quiet(serial_port& port) {
    int n = 0;
    while (port.serial_rx_count() > n) {
        n = port.serial_rx_count();
        port.wait_seconds(0.2);
    }
}

// Unlike wait_for_quiet, this throws the characters away and ends only after a whole wait with
// none received.
void drain(serial_port& port, double seconds) {
    port.wait_seconds(seconds);
    while (port.serial_rx_count()) {
        port.serial_flush();
        port.wait_seconds(seconds);
    }
}

int ups_type_check(ups_link_state& state, serial_port& port, const link_notices& notices,
                   const ups_access_codes& codes, int port_index) {
    // A known type is reused only on the port it was found on; -1 is never reused, so a failed
    // check is tried again next time.
    if (state.ups_type != -1 && port_index == state.kept_port) return state.ups_type;
    kit_window* popup = notices.show_popup(notices.data, "Checking Zolvan UPS type...");
    state.kept_port = port_index;
    char probe[48];
    ups_parameter_probe_text(codes, probe, sizeof probe);
    send_unpaced(port, probe);
    port.wait_seconds(0.2);
    wait_for_quiet(port);
    // Reading everything also empties the ring, so the second test below sees only its own answer.
    if (std::strstr(port.serial_read(port.serial_rx_count()), "=>")) {
        notices.remove_popup(notices.data, popup);
        return state.ups_type = 0;
    }
    send_paced(port, ups_echo_on, command_pace);
    port.wait_seconds(0.2);
    wait_for_quiet(port);
    if (std::strstr(port.serial_read(port.serial_rx_count()), "OK")) {
        // Echo was wanted only for the test.
        send_paced(port, ups_echo_off, command_pace);
        notices.remove_popup(notices.data, popup);
        return state.ups_type = 1;
    }
    state.ups_type = -1;
    notices.remove_popup(notices.data, popup);
    notices.message_box(notices.data, "Unknown UPS.", 3);
    return -1;
}

int query_load(ups_link_state& state, serial_port& port) {
    const ups_type_entry& type = ups_type_of(state.ups_type);
    // Evaluated anew at each call, so the second send below picks up a change of use_d22.
    auto query = [&] { return state.use_d22 && type.load_query_instead ? type.load_query_instead : type.load_query; };
    send_paced(port, query(), command_pace);
    port.wait_seconds(0.5);
    if (type.load_query_instead && !state.load_query_made) {
        // Once a run: a UPS whose first answer has no "%" is asked the other query from now on.
        state.load_query_made = true;
        // The first answer serves only to make the choice. Without a "%" use_d22 turns true, and
        // the query sent next is the other one; the load comes from that second answer.
        if (!std::strchr(port.serial_read(port.serial_rx_count()), '%')) state.use_d22 = true;
        send_paced(port, query(), command_pace);
        port.wait_seconds(0.5);
    }
    int load = type.load_of(port.serial_read(port.serial_rx_count()));
    port.serial_flush();
    return load;
}

// Waits by count, not content. An abort only ends the waiting: if the full answer has arrived by
// then, it is still used. On 0 the frame is left untouched.
int request_status_frame(serial_port& port, int ups_type, char frame[status_frame_length + 1],
                         const std::function<bool()>& abort) {
    const ups_type_entry& type = ups_type_of(ups_type);
    send_paced(port, ups_status_request, command_pace);
    // Has to cover frame_offset plus the 80 characters of the frame, as the copy below checks
    // nothing more.
    int needed = type.frame_answer_length;
    port.ticks().tick_counter = frame_wait_ticks;
    while (port.serial_rx_count() < needed && port.ticks().tick_counter) {
        if (abort && abort()) break;
        crt::relax();
    }
    if (port.serial_rx_count() < needed) return 0;
    const char* answer = port.serial_read(port.serial_rx_count());
    std::memcpy(frame, answer + type.frame_offset, status_frame_length);
    frame[status_frame_length] = 0;
    port.serial_flush();
    return 1;
}

void start_command_line(serial_port& port, const ups_type_entry& type) {
    send_session_text(port, type.session_start, type.session_pace);
    port.serial_putc('\r');
}

// The drain keeps the UPS's last words out of the next answer.
void end_command_line(serial_port& port, const ups_type_entry& type) {
    send_session_text(port, type.session_end, type.session_pace);
    drain(port, 0.2);
}

}  // namespace gridward
