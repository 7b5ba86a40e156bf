/*
 * Carries out script commands that change the simulated UPSes, modems and printers attached to a
 * PC. The verb picks a handler, which finds its device, checks the words and then calls the
 * device's setters. UPS and modem commands may begin with a COM port; without one a search picks
 * the device, while a printer command must name its LPT port. A failure returns false with its
 * reason in `error`, which success leaves as it was.
 */
#include "pc/script/far_end_commands.h"

#include <cstdlib>
#include <functional>

#include "pc/boot/computer.h"
#include "pc/sim/modem.h"
#include "pc/sim/ups.h"

namespace pc::script {

using namespace sim;

namespace {

// The whole text must be a number: strtol stops at the first character it can't use, so "12x"
// fails on the leftover "x". A value too big for a long is clamped by strtol and then fails the
// range check. `out` is written even when the result is false.
bool number_in(const std::string& text, long low, long high, long& out, int base = 10) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, base);
    return !text.empty() && !*end && out >= low && out <= high;
}

bool on_off(const std::string& text, bool& out) {
    if (text != "on" && text != "off") return false;
    out = text == "on";
    return true;
}

// "COM1".."COM4" as an index, or -1.
int com_index(const std::string& word) {
    if (word.size() == 4 && (word.rfind("COM", 0) == 0 || word.rfind("com", 0) == 0) && word[3] >= '1' &&
        word[3] <= '4')
        return word[3] - '1';
    return -1;
}

// A UPS wired straight to the port comes alone; behind a modem there may be several, or none. An
// empty result means the port leads to no UPS.
std::vector<ups*> upses_on(computer& pc, int index) {
    if (ups* u = pc.com.far_end_as<sim::ups>(index)) return {u};
    if (modem* mo = pc.com.far_end_as<sim::modem>(index)) return mo->upses();
    return {};
}

// `args` is a copy, so the port word can be erased and the setting is then args[0] with or without
// it. A word such as "COM5" is no port here: it stays in place and the count check below refuses
// the command.
bool ups_command(computer& pc, std::vector<std::string> args, std::string& error) {
    int index = args.empty() ? -1 : com_index(args[0]);
    std::vector<ups*> targets;
    if (index >= 0) {
        args.erase(args.begin());
        targets = upses_on(pc, index);
        if (targets.empty()) return error = "COM" + std::to_string(index + 1) + " has no UPS", false;
    } else {
        // The first pass looks only for a UPS wired to a port, the second also behind modems. With
        // a modem on COM1 and a UPS on COM2, the one on COM2 is taken. The search stops at the
        // first port that yields something.
        for (int pass = 0; pass < 2 && targets.empty(); ++pass)
            for (int i = 0; i < 4 && targets.empty(); ++i)
                targets = pass == 0 ? (pc.com.far_end_as<ups>(i) ? std::vector<ups*>{pc.com.far_end_as<ups>(i)}
                                                                  : std::vector<ups*>{})
                                    : upses_on(pc, i);
        if (targets.empty()) return error = "there is no UPS on this PC", false;
    }
    if (args.size() != 2) return error = "needs a setting and a value", false;
    const std::string &what = args[0], &value = args[1];
    long n = 0;
    bool flag = false;
    // Each branch checks its value and stores the change here, to be run once at the end, so a
    // refused value reaches none of the targets. The lambdas capture by value what they need.
    std::function<void(ups&)> apply;
    auto bad = [&](const std::string& expected) { return error = what + " takes " + expected, false; };
    if (what == "mains") {
        if (!on_off(value, flag)) return bad("on or off");
        apply = [flag](ups& u) { u.state().set_mains(flag); };
    } else if (what == "runtime") {
        if (!number_in(value, 0, 9999, n)) return bad("minutes, 0 to 9999");
        apply = [n](ups& u) { u.state().set_runtime(int(n)); };
    } else if (what == "alarm") {
        // The prefix is stripped before the length check, so "0x8000" counts as four digits and
        // gives 32768. A bare "0x" leaves an empty text, which number_in refuses.
        std::string hex = value.rfind("0x", 0) == 0 || value.rfind("0X", 0) == 0 ? value.substr(2) : value;
        if (hex.size() > 4 || !number_in(hex, 0, 0xFFFF, n, 16)) return bad("a hexadecimal word such as 8000");
        apply = [n](ups& u) { u.state().set_alarm_bits(uint16_t(n)); };
    } else if (what == "temperature") {
        if (!number_in(value, -40, 200, n)) return bad("degrees Celsius, -40 to 200");
        apply = [n](ups& u) { u.state().set_temperature(int(n)); };
    } else if (what == "load") {
        if (!number_in(value, 0, 200, n)) return bad("a percentage, 0 to 200");
        apply = [n](ups& u) { u.state().set_load(int(n)); };
    } else if (what == "volts-in" || what == "volts-out") {
        if (!number_in(value, 0, 999, n)) return bad("volts, 0 to 999");
        bool in = what == "volts-in";
        apply = [n, in](ups& u) { in ? u.state().set_volts_in(int(n)) : u.state().set_volts_out(int(n)); };
    } else if (what == "battery") {
        if (!number_in(value, 0, 9999, n)) return bad("tenths of a volt, 0 to 9999");
        apply = [n](ups& u) { u.state().set_battery_tenths(int(n)); };
    } else if (what == "cable") {
        if (!on_off(value, flag)) return bad("on or off");
        apply = [flag](ups& u) { u.set_cable(flag); };
    } else if (what == "noise") {
        // For "off" the number is never parsed and n keeps its initial 0, so "off" and "0" do the
        // same.
        if (value != "off" && !number_in(value, 0, 100, n)) return bad("off or a percentage of bytes");
        apply = [n](ups& u) { u.set_noise(int(n)); };
    } else if (what == "type") {
        if (value != "0" && value != "1") return bad("0 or 1");
        int t = value[0] - '0';
        apply = [t](ups& u) { u.set_type(t); };
    } else if (what == "d16") {
        if (!on_off(value, flag)) return bad("on or off");
        apply = [flag](ups& u) { u.set_d16_percent(flag); };
    } else if (what == "slow") {
        if (value != "off" && !number_in(value, 0, 60000, n)) return bad("off or the milliseconds before an answer");
        // Here "off" goes back to the default turnaround, while "0" asks for no delay at all; 250
        // becomes 250 * ns_per_ms.
        nanoseconds t = value == "off" ? default_turnaround : nanoseconds(n) * ns_per_ms;
        apply = [t](ups& u) { u.set_turnaround(t); };
    } else {
        return error = "unknown setting \"" + what + "\"", false;
    }
    // One command reaches all the UPSes behind the chosen modem, not just the first.
    for (ups* u : targets) apply(*u);
    return true;
}

// Without a port the modem on the lowest COM port is taken. The words left must be "number", the
// number and its outcome, as in "COM2 number 5551234 busy".
bool modem_command(computer& pc, std::vector<std::string> args, std::string& error) {
    int index = args.empty() ? -1 : com_index(args[0]);
    modem* target = nullptr;
    if (index >= 0) {
        args.erase(args.begin());
        target = pc.com.far_end_as<sim::modem>(index);
        if (!target) return error = "COM" + std::to_string(index + 1) + " has no modem", false;
    } else {
        for (int i = 0; i < 4 && !target; ++i) target = pc.com.far_end_as<sim::modem>(i);
        if (!target) return error = "there is no modem on this PC", false;
    }
    if (args.size() != 3 || args[0] != "number") return error = "expected: number NUMBER OUTCOME", false;
    // Has no value until parse_dial_outcome succeeds, so it must not be read before that check.
    dial_outcome outcome;
    if (!parse_dial_outcome(args[2], outcome))
        return error = "a number leads to ups:type0, ups:type1, busy, no-dialtone, no-carrier or silent", false;
    if (!target->set_number(args[1], outcome)) return error = "\"" + args[1] + "\" has no digits", false;
    return true;
}

bool printer_command(computer& pc, const std::vector<std::string>& args, std::string& error) {
    using devices::printer_power, devices::switchable_printer;
    if (args.size() != 2) return error = "expected: LPTn on|off|paper-out", false;
    const std::string& port = args[0];
    // The letters are all upper or all lower case, so "Lpt1" is refused. The length is checked
    // first, which makes port[3] valid; '1' to '3' become indexes 0 to 2.
    if (port.size() != 4 || (port.rfind("LPT", 0) != 0 && port.rfind("lpt", 0) != 0) || port[3] < '1' ||
        port[3] > '3')
        return error = "expected LPT1, LPT2 or LPT3", false;
    // The cast gives null both for an empty port and for a printer that can't be switched, and
    // both get the same answer.
    auto* p = dynamic_cast<switchable_printer*>(pc.b.printer(port[3] - '1'));
    if (!p) return error = port + " has no printer", false;
    const std::string& v = args[1];
    if (v == "on") p->set_power(printer_power::on);
    else if (v == "off") p->set_power(printer_power::off);
    else if (v == "paper-out") p->set_power(printer_power::paper_out);
    else return error = "a printer is on, off or paper-out", false;
    // Reached only once the power state is set, so refused commands leave no event. The name is
    // rebuilt from its digit: "lpt2" is logged as "LPT2".
    pc.m.log.event(pc.m.now(), "LPT" + std::string(1, port[3]), v);
    return true;
}

}  // namespace

bool far_end_command(computer& pc, const std::string& verb, const std::vector<std::string>& args,
                     std::string& error) {
    if (verb == "ups") return ups_command(pc, args, error);
    if (verb == "modem") return modem_command(pc, args, error);
    if (verb == "printer") return printer_command(pc, args, error);
    error = "unknown command";
    return false;
}

}  // namespace pc::script
