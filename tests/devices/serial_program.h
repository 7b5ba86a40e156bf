#pragma once
// A DOS program's side of a serial port for tests: it programs the UART as the
// system's drivers do (1200 baud, 8 data bits, no parity, 1 stop bit, OUT2, the
// 8259's mask bit, received-data interrupts), keeps what its interrupt handler
// receives, sends a character at a time when the transmitter is empty, and waits
// in timer ticks.
#include <string>

#include "pc/crt/crt.h"

namespace pc::testing {

class serial_program {
public:
    explicit serial_program(int index) : index_(index), base_(bases[index]) {}

    void open() {
        int irq = index_ & 1 ? 3 : 4;
        uint8_t vector = uint8_t(0x08 + irq);
        previous_ = crt::getvect(vector);
        crt::setvect(vector, crt::interrupt_handler([this](regs&) {
            if (crt::inportb(uint16_t(base_ + 2)) == 0x04) received += char(crt::inportb(base_));
            crt::outportb(0x20, 0x20);
        }));
        crt::outportb(uint16_t(base_ + 3), 0x83);
        crt::outportb(base_, 96);
        crt::outportb(uint16_t(base_ + 1), 0);
        crt::outportb(uint16_t(base_ + 3), 0x03);
        crt::outportb(uint16_t(base_ + 4), uint8_t(crt::inportb(uint16_t(base_ + 4)) | 0x08));
        crt::outportb(0x21, uint8_t(crt::inportb(0x21) & ~(1 << irq)));
        crt::outportb(uint16_t(base_ + 1), 0x01);
        crt::outportb(0x20, 0x20);
        for (int r : {0, 5, 6, 2}) crt::inportb(uint16_t(base_ + r));
    }
    void close() {
        int irq = index_ & 1 ? 3 : 4;
        crt::outportb(uint16_t(base_ + 1), 0);
        crt::outportb(uint16_t(base_ + 4), uint8_t(crt::inportb(uint16_t(base_ + 4)) & ~0x08));
        crt::setvect(0x08 + irq, previous_);
    }
    void send(const std::string& text) {
        for (char c : text) {
            while (!(crt::inportb(uint16_t(base_ + 5)) & 0x20)) crt::relax();
            crt::outportb(base_, uint8_t(c));
        }
    }
    static void wait_ticks(long n) {
        long start = crt::clock();
        while (crt::clock() - start < n) crt::relax();
    }
    // Waits up to `ticks` for more than `count` characters.
    void wait_for(size_t count, long ticks) {
        long start = crt::clock();
        while (received.size() <= count && crt::clock() - start < ticks) crt::relax();
    }
    // Throws away what arrives until `ticks` pass without a character.
    void drain(long ticks) {
        while (!received.empty()) {
            received.clear();
            wait_ticks(ticks);
        }
    }
    // Sends and waits the ticks; what came back.
    std::string exchange(const std::string& text, long ticks) {
        received.clear();
        send(text);
        wait_ticks(ticks);
        return received;
    }

    std::string received;

private:
    static constexpr uint16_t bases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    int index_;
    uint16_t base_;
    far_ptr previous_;
};

}  // namespace pc::testing
