/*
 * Dials the UPS through a modem and ends the call again, on a port the caller has opened and
 * closes later. Dialling sets the modem up, tests that it answers, sends the number and waits for
 * one result digit. Each way out of the dialling removes the popup before its message box appears.
 */
#include "link/modem_link.h"

#include "link/ups_link.h"
#include "pc/bios/key_codes.h"
#include "pc/kit/kit_keys.h"

namespace gridward {

namespace {
// E0 stops the echo and V0 turns result words into digits; the code below relies on both, since it
// looks only at the first character received. S7=30 has the modem give up after 30 seconds, within
// the 35 allowed here.
constexpr char modem_setup[] = "ATE0Q0V0S7=30X4\r";
constexpr char modem_attention[] = "AT\r";
constexpr char modem_escape[] = "+++";
constexpr char modem_hang_up[] = "ATH\r";
constexpr uint16_t result_wait_ticks = 638;  // about 35 seconds
}  // namespace

int dial_ups(serial_port& port, const link_notices& notices, const cnf_record& cnf) {
    if (!cnf.phone_number[0]) {
        notices.message_box(notices.data, "Phone number must be specified.|Use 'COMMUNICATION PARAMETERS'.", 3);
        return 0;
    }
    kit_window* popup = notices.show_popup(notices.data, "Dialing...please wait...|(Press Esc to abort.)");
    if (cnf.modem_init[0]) {
        send_paced(port, cnf.modem_init, 0.1);
        port.serial_putc('\r');
        port.wait_seconds(0.5);
    }
    send_paced(port, modem_setup, 0.1);
    port.wait_seconds(0.3);
    // Drops the answers to the set-up, so that the next character read belongs to the plain AT.
    port.serial_flush();
    send_paced(port, modem_attention, 0.1);
    port.wait_seconds(0.3);
    // '0' is the numeric form of OK. The count is tested first because serial_read must not be
    // asked for more than is waiting.
    if (!port.serial_rx_count() || port.serial_read(1)[0] != '0') {
        notices.remove_popup(notices.data, popup);
        notices.message_box(notices.data, "Modem failure.", 2);
        return 0;
    }
    send_paced(port, cnf.dial_command, 0.1);
    port.serial_putc(cnf.dial_tone ? 'T' : 'P');
    port.wait_seconds(0.1);
    send_paced(port, cnf.phone_number, 0.1);
    port.serial_putc('\r');
    port.wait_seconds(0.3);

    port.serial_flush();
    tick_counters& ticks = port.ticks();
    // Set after the last wait_seconds, which counts down the same tick_counter.
    ticks.tick_counter = result_wait_ticks;
    while (!port.serial_rx_count() && ticks.tick_counter) {
        // Esc ends the wait at the next tick; other keys are dropped.
        if (kit_key_waiting() && kit_read_key() == key_codes::esc) ticks.tick_counter = 1;
        crt::relax();
    }
    notices.remove_popup(notices.data, popup);
    // A result that came in the same tick as the Esc still counts.
    if (!port.serial_rx_count()) {
        notices.message_box(notices.data, "Communications failure.", 2);
        return 0;
    }
    const char* message = "Modem failure.";
    int linked = 0;
    // One digit decides: a longer code such as "10" (CONNECT 2400) also begins with '1' and counts
    // as a link.
    switch (port.serial_read(1)[0]) {
    case '1':
    case '5':
        message = "Link established.";
        linked = 1;
        break;
    case '3': message = "No answer."; break;
    case '6': message = "No dialtone."; break;
    case '7': message = "Line busy."; break;
    default: break;
    }
    notices.message_box(notices.data, message, 2);
    return linked;
}

void hang_up(serial_port& port, const link_notices& notices) {
    kit_window* popup = notices.show_popup(notices.data, "Disconnecting...");
    // The modem takes "+++" as an escape only with silence before and after it, hence a second on
    // each side.
    port.wait_seconds(1.0);
    send_paced(port, modem_escape, 0.1);
    port.wait_seconds(1.0);
    send_paced(port, modem_hang_up, 0.1);
    notices.remove_popup(notices.data, popup);
}

}  // namespace gridward
