#pragma once
// A soak of resident monitoring: gwlog on the simulated UPS for `hours` of machine
// time with faults drawn at random (fixed seed): the cable pulled, line noise,
// mains failures, a slow UPS, and a foreground program at work at the prompt.
// The UPS's battery outlasts every failure; at the end the runtime falls and the
// shutdown must follow. Shared by the day in the tests and the week in bench/.
#include <cstdint>
#include <random>
#include <string>

namespace soak {

struct plan {
    std::string scenario;
    int mains_failures = 0;
};

inline plan make_plan(int hours, uint32_t seed) {
    std::mt19937 rng(seed);
    plan p;
    std::string& s = p.scenario;
    s = "ups runtime 600\nwait-prompt\ntype \"gwlog\\r\"\nwait-prompt 30s\n";
    auto minutes = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    int elapsed = 0;  // minutes
    while (elapsed < hours * 60 - 30) {
        int gap = minutes(20, 90);
        s += "wait " + std::to_string(gap) + "m\n";
        elapsed += gap;
        int length = minutes(1, 15);
        switch (rng() % 6) {
        case 0: s += "ups cable off\nwait " + std::to_string(length) + "m\nups cable on\n"; break;
        case 1:
            s += "ups noise " + std::to_string(1 + rng() % 15) + "\nwait " + std::to_string(length) +
                 "m\nups noise off\n";
            break;
        case 2:
            s += "ups mains off\nwait " + std::to_string(length) + "m\nups mains on\n";
            ++p.mains_failures;
            break;
        case 3: s += "ups slow " + std::to_string(500 + rng() % 3500) + "\nwait " + std::to_string(length) + "m\nups slow off\n"; break;
        case 4:
            // The foreground at work: DOS busy with the disk and the console.
            s += "type \"dir\\r\"\nwait-prompt 1m\ntype \"type PWR_LOG.TXT\\r\"\nwait-prompt 5m\ntype \"cls\\r\"\nwait-prompt 1m\n";
            break;
        default:
            // Noise while the mains fails: handled once the noise ends.
            s += "ups noise 10\nups mains off\nwait " + std::to_string(length) + "m\nups noise off\nwait 2m\nups mains on\n";
            ++p.mains_failures;
            break;
        }
        elapsed += length;
    }
    // The end: the mains fails for good and the runtime runs out.
    s += "wait 1m\nups mains off\nwait 1m\nups runtime 3\nwait-screen \"UPS will shutdown\" 5m\nwait-prompt 1m\n"
         "type \"ver\\r\"\nwait-prompt 10s\nexpect-screen \"Version 5.00\"\n";
    return p;
}

}  // namespace soak
