#pragma once
// Device events in machine time. Time is counted in nanoseconds from boot.
#include <cstdint>
#include <functional>
#include <vector>

namespace pc {

using nanoseconds = uint64_t;
constexpr nanoseconds ns_per_us = 1000;
constexpr nanoseconds ns_per_ms = 1000 * ns_per_us;
constexpr nanoseconds ns_per_s = 1000 * ns_per_ms;

using event_id = uint64_t;

class event_queue {
public:
    // An event that is "idle" (the timer tick, a script's wait) does not count as
    // something a CPU with interrupts disabled could be waiting for.
    event_id schedule(nanoseconds at, std::function<void()> fn, bool idle = false);
    void cancel(event_id id);

    bool empty() const { return heap_.empty(); }
    nanoseconds next_time() const { return heap_.front().at; }
    // True when some pending event could end a wait with interrupts off.
    bool has_work() const { return work_count_ > 0; }

    // True when the earliest event is due at or before t.
    bool due(nanoseconds t) const { return !heap_.empty() && heap_.front().at <= t; }
    // Pops the earliest event if it is due at or before t; its callback is returned.
    bool pop_due(nanoseconds t, nanoseconds& at, std::function<void()>& fn);

private:
    // The heap moves small entries; the callbacks stay put in their slots.
    struct entry {
        nanoseconds at;
        event_id id;  // also the order of scheduling, for events due at the same time
        uint32_t slot;
        bool idle;
    };
    // A min-heap on (at, id). Few events are pending at once, so a cancel may scan it.
    static bool later(const entry& a, const entry& b) { return a.at != b.at ? a.at > b.at : a.id > b.id; }
    void pop_front();

    std::vector<entry> heap_;
    std::vector<std::function<void()>> slots_;
    std::vector<uint32_t> free_slots_;
    event_id next_id_ = 1;
    int64_t work_count_ = 0;
};

}  // namespace pc
