/*
 * Joins two line ends by attaching to each a port that forwards to the other; both must outlive
 * the cable.
 */
#include "pc/devices/crossed_cable.h"

namespace pc::devices {

crossed_cable::crossed_cable(line_backend& a, line_backend& b) : a_(a), b_(b) {
    to_b_.other = &b_;
    to_a_.other = &a_;
    a_.attach(&to_b_);
    b_.attach(&to_a_);
}

crossed_cable::~crossed_cable() {
    a_.attach(nullptr);
    b_.attach(nullptr);
}

}  // namespace pc::devices
