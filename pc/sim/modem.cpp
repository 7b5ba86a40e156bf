#include "pc/sim/modem.h"

#include <cctype>

namespace pc::sim {

namespace {
constexpr size_t type_ahead = 64;  // characters held while a command line runs
}  // namespace

const char* result_word(int code) {
    switch (code) {
    case result_ok: return "OK";
    case result_connect: return "CONNECT";
    case 2: return "RING";
    case result_no_carrier: return "NO CARRIER";
    case result_error: return "ERROR";
    case result_connect_1200: return "CONNECT 1200";
    case result_no_dialtone: return "NO DIALTONE";
    case result_busy: return "BUSY";
    default: return "NO ANSWER";
    }
}

bool parse_dial_outcome(const std::string& text, dial_outcome& out) {
    static const std::pair<const char*, dial_outcome> names[] = {
        {"ups:type0", dial_outcome::ups_type0}, {"ups:type1", dial_outcome::ups_type1},
        {"busy", dial_outcome::busy},           {"no-dialtone", dial_outcome::no_dialtone},
        {"no-carrier", dial_outcome::no_carrier}, {"silent", dial_outcome::silent}};
    for (auto& [name, o] : names)
        if (text == name) return out = o, true;
    return false;
}

modem::modem(machine& m, std::string name, std::time_t clock_at_boot)
    : m_(m),
      name_(std::move(name)),
      clock_at_boot_(clock_at_boot),
      to_pc_(m, [this](uint8_t byte, const devices::line_format& f) {
          if (port_) port_->receive(byte, f);
      }),
      to_far_(m, [this](uint8_t byte, const devices::line_format& f) {
          if (connected_ && mode_ != mode::command) connected_->transmit(byte, f);
      }) {
    reset();
}

modem::~modem() {
    cancel(execute_event_);
    cancel(call_event_);
    cancel(escape_event_);
}

void modem::cancel(event_id& e) {
    if (e) m_.events.cancel(e);
    e = 0;
}

void modem::note(const std::string& what) { m_.log.event(m_.now(), name_, what); }

void modem::reset() {
    echo_ = true;
    quiet_ = false;
    verbose_ = true;
    x_level_ = 4;
    s_.fill(0);
    s_[2] = '+';  // escape character
    s_[3] = 13;   // end of line
    s_[4] = 10;
    s_[5] = 8;    // backspace
    s_[6] = 2;    // seconds to wait for the dial tone
    s_[7] = 30;   // seconds to wait for the carrier
    s_[8] = 2;    // seconds of a comma in the number
    s_[11] = 95;  // milliseconds of a tone and of the pause after it
    s_[12] = 50;  // escape guard time, fiftieths of a second
}

void modem::attach(devices::line_port* port) {
    port_ = port;
    show_lines();
}

void modem::show_lines() {
    if (port_) port_->set_modem_inputs({true, true, false, connected_ != nullptr});
}

std::string modem::normalized(const std::string& number) {
    std::string digits;
    for (char c : number)
        if (std::isdigit(uint8_t(c)) || c == '*' || c == '#') digits += c;
    return digits;
}

bool modem::set_number(const std::string& number, dial_outcome outcome) {
    std::string key = normalized(number);
    if (key.empty()) return false;
    auto it = book_.find(key);
    if (it != book_.end() && it->second.far && it->second.far.get() == connected_) end_call(result_no_carrier);
    entry e{outcome, nullptr, nullptr};
    if (outcome == dial_outcome::ups_type0 || outcome == dial_outcome::ups_type1) {
        e.far = std::make_unique<ups>(m_, name_ + " " + key + " UPS", clock_at_boot_,
                                      outcome == dial_outcome::ups_type0 ? 0 : 1);
        e.side = std::make_unique<far_side>(*this, e.far.get());
        e.far->attach(e.side.get());
    }
    book_[key] = std::move(e);
    return true;
}

std::vector<ups*> modem::upses() {
    std::vector<ups*> out;
    for (auto& [number, e] : book_)
        if (e.far) out.push_back(e.far.get());
    return out;
}

ups* modem::ups_at(const std::string& number) {
    auto it = book_.find(normalized(number));
    return it == book_.end() ? nullptr : it->second.far.get();
}

void modem::far_side::receive(uint8_t byte, const devices::line_format& sent_as) {
    // Data from the far end reaches the PC only while the modem is on line with it.
    if (owner.mode_ == mode::online && owner.connected_ == from)
        owner.to_pc_.send(devices::decode(byte, sent_as, devices::sim_format).byte);
}

// ---- from the PC ----

void modem::transmit(uint8_t byte, const devices::line_format& sent_as) {
    uint8_t c = devices::decode(byte, sent_as, devices::sim_format).byte;
    if (mode_ == mode::online && inbox_.empty()) {
        online_char(c);
        return;
    }
    if (inbox_.size() < type_ahead) inbox_.push_back(c);
    take_waiting();
}

void modem::take_waiting() {
    while (!executing_ && !inbox_.empty()) {
        uint8_t c = inbox_.front();
        inbox_.pop_front();
        switch (mode_) {
        case mode::dialing:
            // Any character gives up the call.
            note("dialing given up");
            if (call_silent_) hang_up();
            else end_call(result_no_carrier);
            break;
        case mode::online: online_char(c); break;
        default: command_char(c); break;
        }
    }
}

void modem::to_pc(std::string_view text) {
    for (char c : text) to_pc_.send(uint8_t(c));
}

// ---- answers ----

int modem::level_result(int code) const {
    // Which result codes each X level knows; the others fall back to plain ones.
    if (code == result_connect_1200 && x_level_ == 0) return result_connect;
    if (code == result_no_dialtone && x_level_ != 2 && x_level_ != 4) return result_no_carrier;
    if (code == result_busy && x_level_ < 3) return result_no_carrier;
    return code;
}

void modem::result(int code) {
    if (quiet_) return;
    code = level_result(code);
    if (verbose_) to_pc(std::string("\r\n") + result_word(code) + "\r\n");
    else to_pc(std::to_string(code) + "\r");
}

void modem::info(const std::string& text) {
    if (verbose_) to_pc("\r\n" + text + "\r\n");
    else to_pc(text + "\r\n");
}

}  // namespace pc::sim
