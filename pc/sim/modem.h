#pragma once
// A simulated Hayes modem at 1200 baud, 8 data bits, no parity, 1 stop bit. It
// takes AT command lines (E, Q, V, X, S registers, Z, D, H, O, &F), answers with
// words (V1) or digits (V0), dials through a phone book whose numbers lead to
// simulated UPSes or to failures, passes bytes both ways once connected, and
// goes back to command mode on "+++" framed by its guard time.
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/devices/line.h"
#include "pc/devices/line_sender.h"
#include "pc/sim/ups.h"

namespace pc::sim {

enum class dial_outcome { ups_type0, ups_type1, busy, no_dialtone, no_carrier, silent };
// "ups:type0", "busy", ...; false for anything else.
bool parse_dial_outcome(const std::string& text, dial_outcome& out);

enum result_code : int {
    result_ok = 0,
    result_connect = 1,
    result_no_carrier = 3,
    result_error = 4,
    result_connect_1200 = 5,
    result_no_dialtone = 6,
    result_busy = 7,
};

// "OK", "CONNECT 1200", ...: the words of a result code.
const char* result_word(int code);

class modem : public devices::line_backend {
public:
    modem(machine& m, std::string name, std::time_t clock_at_boot);
    ~modem() override;

    void attach(devices::line_port* port) override;
    void transmit(uint8_t byte, const devices::line_format& sent_as) override;
    std::string describe() const override { return "Hayes modem"; }

    // ---- the phone book, for scenarios ----
    // A number (its digits count, punctuation does not) and what dialling it gives.
    // False when the number has no digits.
    bool set_number(const std::string& number, dial_outcome outcome);
    // The UPSes the phone book leads to.
    std::vector<ups*> upses();
    ups* ups_at(const std::string& number);

    enum class mode { command, dialing, online, online_command };
    mode current_mode() const { return mode_; }
    int s_register(int n) const { return s_[size_t(n)]; }

private:
    // The modem's end of the line to one UPS of the phone book.
    struct far_side : devices::line_port {
        modem& owner;
        const ups* from;
        far_side(modem& o, const ups* u) : owner(o), from(u) {}
        void receive(uint8_t byte, const devices::line_format& sent_as) override;
    };
    struct entry {
        dial_outcome outcome;
        std::unique_ptr<ups> far;
        std::unique_ptr<far_side> side;
    };

    void reset();
    void take_waiting();
    void command_char(uint8_t c);
    void run_line(const std::string& line);
    void execute(const std::string& line);
    bool settings_command(char c, int n);
    void dial(const std::string& dial_string);
    void end_call(int code);
    void hang_up();
    void connect(ups* far);
    void online_char(uint8_t c);
    void escape_check();
    void result(int code);
    void info(const std::string& text);
    void to_pc(std::string_view text);
    void show_lines();
    nanoseconds guard_time() const { return nanoseconds(s_[12]) * 20 * ns_per_ms; }
    int level_result(int code) const;
    void cancel(event_id& e);
    void note(const std::string& what);
    static std::string normalized(const std::string& number);

    machine& m_;
    std::string name_;
    std::time_t clock_at_boot_;
    mode mode_ = mode::command;
    bool echo_ = true, quiet_ = false, verbose_ = true;
    int x_level_ = 4;
    std::array<int, 64> s_{};
    devices::line_sender to_pc_, to_far_;
    std::map<std::string, entry> book_;
    ups* connected_ = nullptr;
    bool call_silent_ = false;

    std::deque<uint8_t> inbox_;
    bool executing_ = false;
    event_id execute_event_ = 0, call_event_ = 0, escape_event_ = 0;
    uint8_t previous_ = 0;
    bool in_line_ = false;
    std::string line_, last_line_;

    nanoseconds last_from_pc_ = 0, last_plus_ = 0;
    int plus_count_ = 0;
};

}  // namespace pc::sim
