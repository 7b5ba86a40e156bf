#include "pc/sim/ups.h"

namespace pc::sim {

namespace {
constexpr size_t ups_type_ahead = 64;  // characters the UPS holds while it is busy
constexpr size_t ups_line_limit = 60;
constexpr uint8_t cr = 0x0D, lf = 0x0A, bs = 0x08, del = 0x7F, ctrl_c = 0x03, bel = 0x07;
constexpr uint64_t noise_seed = 0x70E5A1E;
}  // namespace

ups::ups(machine& m, std::string name, std::time_t clock_at_boot, int type)
    : m_(m),
      name_(name),
      type_(type),
      state_(m, name, clock_at_boot),
      out_(m, [this](uint8_t byte, const devices::line_format& f) {
          if (port_ && cable_) port_->receive(byte, f);
      }),
      noise_(noise_seed) {}

void ups::attach(devices::line_port* port) {
    port_ = port;
    show_lines();
}

void ups::show_lines() {
    // Its cable carries CTS, DSR and DCD from the UPS while it is plugged in.
    if (port_) port_->set_modem_inputs({cable_, cable_, false, cable_});
}

void ups::set_cable(bool plugged) {
    if (plugged == cable_) return;
    cable_ = plugged;
    if (!plugged) out_.clear();
    m_.log.event(m_.now(), name_, plugged ? "cable plugged in" : "cable pulled");
    show_lines();
}

void ups::set_type(int type) {
    type_ = type;
    session_ = {};
    line_.clear();
    inbox_.clear();
    if (execute_event_) m_.events.cancel(execute_event_);
    execute_event_ = 0;
    executing_ = false;
}

void ups::start_afresh() {
    set_type(type_);
    out_.clear();
}

void ups::transmit(uint8_t byte, const devices::line_format& sent_as) {
    if (!cable_) return;
    uint8_t c = noise_.pass(devices::decode(byte, sent_as, devices::sim_format).byte);
    if (inbox_.size() < ups_type_ahead) inbox_.push_back(c);
    take_waiting();
}

void ups::take_waiting() {
    // One command at a time: what arrives meanwhile is echoed after the answer.
    while (!executing_ && !inbox_.empty()) {
        uint8_t c = inbox_.front();
        inbox_.pop_front();
        handle(c);
    }
}

void ups::echo(std::string_view text) {
    if (type_ == 0 || session_.echo) reply(text);
}

void ups::reply(std::string_view text) {
    for (char c : text) out_.send(noise_.pass(uint8_t(c)));
}

void ups::handle(uint8_t c) {
    switch (c) {
    case lf:
        return;
    case bs:
    case del:
        if (line_.empty()) return;
        line_.pop_back();
        echo("\b \b");
        return;
    case ctrl_c:
        line_.clear();
        echo("\r\n");
        if (type_ == 0) reply(type0_prompt(session_));
        return;
    case cr:
        echo("\r\n");
        executing_ = true;
        execute_event_ = m_.events.schedule(m_.now() + turnaround_, [this] {
            execute_event_ = 0;
            finish_line();
        });
        return;
    default:
        if (c < 0x20 || c > 0x7E) return;
        if (line_.size() >= ups_line_limit) {
            const char bell = char(bel);  // the line is full
            echo(std::string_view(&bell, 1));
            return;
        }
        line_ += char(c >= 'a' && c <= 'z' ? c - 32 : c);
        echo(std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
}

void ups::finish_line() {
    std::string line = std::move(line_);
    line_.clear();
    reply(type_ == 0 ? type0_answer(line, state_, session_, options_) : type1_answer(line, state_, session_));
    executing_ = false;
    take_waiting();
}

}  // namespace pc::sim
