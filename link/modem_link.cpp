#include "link/modem_link.h"

#include "link/ups_link.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_window.h"

namespace gridward {

namespace {
constexpr char modem_setup[] = "ATE0Q0V0S7=30X4\r";
constexpr char modem_attention[] = "AT\r";
constexpr char modem_escape[] = "+++";
constexpr char modem_hang_up[] = "ATH\r";
constexpr uint16_t result_wait_ticks = 638;  // about 35 seconds
constexpr uint16_t esc_key = 0x011B;
}  // namespace

int dial_ups(serial_port& port, messages& msg, const cnf_record& cnf) {
    if (!cnf.phone_number[0]) {
        msg.message_box("Phone number must be specified.|Use 'COMMUNICATION PARAMETERS'.", 3, 1, "", "", "");
        return 0;
    }
    kit_window* popup = msg.status_popup("Dialing...please wait...|(Press Esc to abort.)");
    if (cnf.modem_init[0]) {
        send_paced(port, cnf.modem_init, 0.1);
        port.serial_putc('\r');
        port.wait_seconds(0.5);
    }
    send_paced(port, modem_setup, 0.1);
    port.wait_seconds(0.3);
    port.serial_flush();
    send_paced(port, modem_attention, 0.1);
    port.wait_seconds(0.3);
    if (!port.serial_rx_count() || port.serial_read(1)[0] != '0') {
        kit_window_destroy(popup);
        msg.message_box("Modem failure.", 2, 1, "", "", "");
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
    ticks.tick_counter = result_wait_ticks;
    while (!port.serial_rx_count() && ticks.tick_counter) {
        // Esc ends the wait at the next tick; other keys are dropped.
        if (kit_key_waiting() && kit_read_key() == esc_key) ticks.tick_counter = 1;
        crt::relax();
    }
    kit_window_destroy(popup);
    // A result that came in the same tick as the Esc still counts.
    if (!port.serial_rx_count()) {
        msg.message_box("Communications failure.", 2, 1, "", "", "");
        return 0;
    }
    const char* message = "Modem failure.";
    int linked = 0;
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
    msg.message_box(message, 2, 1, "", "", "");
    return linked;
}

void hang_up(serial_port& port, messages& msg) {
    kit_window* popup = msg.status_popup("Disconnecting...");
    port.wait_seconds(1.0);
    send_paced(port, modem_escape, 0.1);
    port.wait_seconds(1.0);
    send_paced(port, modem_hang_up, 0.1);
    kit_window_destroy(popup);
}

}  // namespace gridward
