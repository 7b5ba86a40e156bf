#pragma once
// The ROM BIOS: its data area and the interrupt services a DOS program calls —
// timer (08h, 1Ch), keyboard (09h, 16h), video (10h), equipment and memory size
// (11h, 12h), disk (13h, the path of every DOS file access), serial ports (14h),
// printer (17h), clock (1Ah) and Ctrl-Break (1Bh). The hardware it drives is handed
// to it: the video adapter, the keyboard controller and the printers on the
// parallel ports; the UARTs it reaches by port I/O at the addresses in its table.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

#include "pc/bios/keyboard.h"
#include "pc/bios/video.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/printer.h"
#include "pc/devices/video_adapter.h"
#include "pc/machine/machine.h"

namespace pc {

// INT 17h status bits in AH: the printer's lines and the BIOS's own time-out.
enum : uint8_t {
    lpt_timeout = 0x01,
    lpt_io_error = devices::printer_status::io_error,
    lpt_selected = devices::printer_status::selected,
    lpt_out_of_paper = devices::printer_status::out_of_paper,
    lpt_acknowledge = devices::printer_status::acknowledge,
    lpt_not_busy = devices::printer_status::not_busy,
};

// INT 14h: AH holds the UART's line status, with bit 7 (which the 8250 never sets)
// for a wait that ran out or a port that is not there.
enum : uint8_t { com_timeout = 0x80 };
// What the BIOS waits for a port's modem lines, transmitter or character: the
// count at 0040:007C for the port, in these.
constexpr nanoseconds com_timeout_unit = ns_per_s;

struct bios_config {
    uint16_t memory_kb = 640;
    std::array<uint16_t, 4> com_bases{};  // 0: no such port
    nanoseconds disk_latency = 2 * ns_per_ms;
    std::time_t boot_clock = 0;  // the local date and time at boot, as if it were UTC
};

// Where the BIOS keeps its code: its entry points and the IRET every unused
// vector points at.
constexpr far_ptr bios_code_base{0xF000, 0xE000};
constexpr far_ptr bios_iret{0xF000, 0xFF53};

class bios {
public:
    bios(machine& m, devices::video_adapter& adapter, devices::keyboard_controller& keyboard,
         const bios_config& cfg);

    // Fills the data area and the vector table.
    void install();

    // Parallel ports: a device, or null for a port that is not there.
    void attach_printer(int index, std::unique_ptr<devices::printer_device> dev);
    devices::printer_device* printer(int index) { return printers_[index].get(); }

    // The local date and time now, and the hundredths of its second.
    std::time_t clock_now() const;
    int clock_hundredths() const;
    // Sets the PC's clock (DOS's date and time calls): what clock_now says from now
    // on, and the tick count of the time of day. The host's clock is not touched.
    void set_clock(std::time_t local, int hundredths);

    machine& m;
    // The keyboard buffer in the data area.
    keyboard_buffer kbd;
    bios_video video;
    // Rings the bell (BEL on the console, a full keyboard buffer).
    std::function<void()> on_bell;

    // INT 16h AH=01h, the key check DOS makes at every turn of its wait for a key
    // (a caller that finds the vector at keyboard_entry() may call it as the
    // interrupt would): ZF clear and the key word in AX when a key waits.
    far_ptr keyboard_entry() const { return keyboard_entry_; }
    void key_status(regs& r);
    // The same check for such a caller that wants only its answer (a key waits):
    // as in the interrupt, interrupts are on while it looks (what is pending is
    // taken first), and as they were once it has looked.
    bool key_waiting() {
        struct restore {
            machine& m;
            bool was_enabled;
            ~restore() {
                if (!was_enabled) m.disable();
            }
        } keep{m, m.interrupts_enabled()};
        m.enable();
        return kbd.has_key();
    }

private:
    void int08(regs& r);
    void int09(regs& r);
    void int11(regs& r);
    void int12(regs& r);
    void int13(regs& r);
    void int14(regs& r);  // bios_serial.cpp
    // Reads a UART status register until every bit of `mask` is set; false when
    // machine time reaches `until` first. `last` is what the last read found.
    bool serial_wait(uint16_t port, uint8_t mask, nanoseconds until, uint8_t& last);
    void int16(regs& r);
    void int17(regs& r);
    void int1a(regs& r);
    void bell();

    devices::keyboard_controller& keyboard_;
    bios_config cfg_;
    // What setting the clock moved it by, against boot_clock plus machine time.
    int64_t clock_shift_ = 0;  // nanoseconds, either way
    code_area code_;
    far_ptr keyboard_entry_;
    std::array<std::unique_ptr<devices::printer_device>, 3> printers_;
    static constexpr std::array<uint16_t, 3> lpt_bases{0x378, 0x278, 0x3BC};
};

}  // namespace pc
