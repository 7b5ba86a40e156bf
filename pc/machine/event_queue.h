#pragma once
// Device events in machine time. Time is counted in nanoseconds from boot.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace pc {

using nanoseconds = uint64_t;
constexpr nanoseconds ns_per_us = 1000;
constexpr nanoseconds ns_per_ms = 1000 * ns_per_us;
constexpr nanoseconds ns_per_s = 1000 * ns_per_ms;

using event_id = uint64_t;

class event_queue {
public:
    event_queue() = default;
    event_queue(const event_queue&) = delete;
    event_queue& operator=(const event_queue&) = delete;
    ~event_queue();

    // An event that is "idle" (the timer tick, a script's wait) does not count as
    // something a CPU with interrupts disabled could be waiting for.
    template <class F>
    event_id schedule(nanoseconds at, F&& fn, bool idle = false) {
        uint32_t s = take_slot();
        slot_at(s).hold(std::forward<F>(fn));
        return push(at, s, idle);
    }
    void cancel(event_id id);

    // The timer's tick, due again and again while the machine runs: its callback is
    // given once, and each tick is armed beside the pending events instead of being
    // put in among them and taken out again (18.2 times a machine second). It runs
    // among them as any event would, by time and then by the order of scheduling,
    // and it is idle. Arming it again replaces the tick that was armed.
    template <class F>
    void set_ticker(F&& fn) {
        ticker_.clear();
        ticker_.hold(std::forward<F>(fn));
    }
    event_id arm_ticker(nanoseconds at) {
        ticker_at_ = {at, next_id_++, 0, true};
        ticker_armed_ = true;
        note_next();
        return ticker_at_.id;
    }
    // No tick until it is armed again (a machine with nothing on IRQ 0).
    void disarm_ticker() {
        ticker_armed_ = false;
        note_next();
    }

    bool empty() const { return pending_.empty() && !ticker_armed_; }
    nanoseconds next_time() const { return next_at_; }
    // True when some pending event could end a wait with interrupts off.
    bool has_work() const { return work_count_ > 0; }

    // True when the earliest event is due at or before t. Asked at every interrupt
    // point: one compare.
    bool due(nanoseconds t) const { return next_at_ <= t; }
    // Runs the earliest event if it is due at or before t: `start(at)` first, then the
    // event's callback where it lies (callbacks are never moved), then `after()`.
    template <class Start, class After>
    bool run_due(nanoseconds t, Start&& start, After&& after) {
        if (next_at_ > t) return false;
        if (ticker_first()) {
            ticker_armed_ = false;
            at_popped_ = ticker_at_.at;
            note_next();
            start(at_popped_);
            ticker_.call(ticker_.buf);
            after();
            return true;
        }
        uint32_t s = pop_front();
        // The slot is freed even when the callback stops the machine by throwing.
        struct release {
            event_queue& q;
            uint32_t s;
            ~release() { q.free_slot(s); }
        } on_return{*this, s};
        start(at_popped_);
        slot& run = slot_at(s);
        run.call(run.buf);
        after();
        return true;
    }

private:
    // A callback lives in its slot from schedule to run (or cancel). Small ones (most
    // capture `this` and a word or two) sit in the slot itself; larger ones on the heap.
    struct slot {
        static constexpr size_t capacity = 48;
        alignas(std::max_align_t) unsigned char buf[capacity];
        void (*call)(void*) = nullptr;
        void (*destroy)(void*) = nullptr;  // null when there is nothing to destroy

        template <class F>
        void hold(F&& fn) {
            using T = std::decay_t<F>;
            if constexpr (sizeof(T) <= capacity && alignof(T) <= alignof(std::max_align_t)) {
                ::new (static_cast<void*>(buf)) T(std::forward<F>(fn));
                call = [](void* p) { (*static_cast<T*>(p))(); };
                if constexpr (std::is_trivially_destructible_v<T>)
                    destroy = nullptr;
                else
                    destroy = [](void* p) { static_cast<T*>(p)->~T(); };
            } else {
                *reinterpret_cast<T**>(buf) = new T(std::forward<F>(fn));
                call = [](void* p) { (**static_cast<T**>(p))(); };
                destroy = [](void* p) { delete *static_cast<T**>(p); };
            }
        }
        void clear() {
            if (destroy) destroy(buf);
            destroy = nullptr;
            call = nullptr;
        }
    };

    // The order moves small entries only.
    struct entry {
        nanoseconds at;
        event_id id;  // also the order of scheduling, for events due at the same time
        uint32_t slot;
        bool idle;
    };
    static bool later(const entry& a, const entry& b) { return a.at != b.at ? a.at > b.at : a.id > b.id; }

    // An event is scheduled and run for every tick and serial byte: the common
    // paths are inline, the rare ones (a new block, a longer array) are not.
    uint32_t take_slot() {
        if (free_count_ == 0) return new_slot();
        return free_slots_[--free_count_];
    }
    [[gnu::noinline]] uint32_t new_slot();
    void free_slot(uint32_t s) {
        slot_at(s).clear();
        free_slots_[free_count_++] = s;  // it has room for every slot made
    }
    event_id push(nanoseconds at, uint32_t s, bool idle);
    // Takes the earliest entry off; its time goes to at_popped_, its slot (still
    // holding the callback) is returned.
    uint32_t pop_front() {
        const entry& e = pending_.back();
        at_popped_ = e.at;
        if (!e.idle) --work_count_;
        uint32_t s = e.slot;
        pending_.pop_back();
        note_next();
        return s;
    }
    // The armed tick comes before the earliest of the others.
    bool ticker_first() const { return ticker_armed_ && (pending_.empty() || !later(ticker_at_, pending_.back())); }
    // next_at_ follows the end of pending_ and the armed tick (none: never due).
    void note_next() {
        next_at_ = pending_.empty() ? no_event : pending_.back().at;
        if (ticker_armed_ && ticker_at_.at < next_at_) next_at_ = ticker_at_.at;
    }
    static constexpr nanoseconds no_event = ~nanoseconds(0);

    // Pending events, the latest first and the next one last. Few are pending at
    // once (a tick, a byte or two on each line, a script's wait), so a sorted array
    // beats a heap: the next event is taken off the end, and a new one, due later
    // than most, is put in near the front.
    std::vector<entry> pending_;
    // Slots in fixed blocks: a slot stays where it is while others are added (a
    // running callback schedules the next event from inside its slot).
    static constexpr uint32_t block_size = 32;
    slot& slot_at(uint32_t s) { return blocks_[s / block_size][s % block_size]; }
    std::vector<std::unique_ptr<slot[]>> blocks_;
    uint32_t slot_count_ = 0;
    std::vector<uint32_t> free_slots_;  // as long as the slots made; the first free_count_ are free
    uint32_t free_count_ = 0;
    slot ticker_;
    entry ticker_at_{};  // its time and order when armed (no slot in the blocks)
    bool ticker_armed_ = false;
    nanoseconds at_popped_ = 0;
    nanoseconds next_at_ = no_event;
    event_id next_id_ = 1;
    int64_t work_count_ = 0;
};

}  // namespace pc
