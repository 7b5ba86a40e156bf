#include "pc/machine/event_queue.h"

namespace pc {

event_id event_queue::schedule(nanoseconds at, std::function<void()> fn, bool idle) {
    event_id id = next_id_++;
    heap_.push(entry{at, seq_++, id, idle, std::move(fn)});
    live_.emplace(id, idle);
    if (!idle) ++work_count_;
    return id;
}

void event_queue::cancel(event_id id) {
    auto it = live_.find(id);
    if (it == live_.end()) return;
    if (!it->second) --work_count_;
    live_.erase(it);
    cancelled_.insert(id);
    drop_cancelled();
}

void event_queue::drop_cancelled() {
    while (!heap_.empty()) {
        auto it = cancelled_.find(heap_.top().id);
        if (it == cancelled_.end()) return;
        cancelled_.erase(it);
        heap_.pop();
    }
}

bool event_queue::pop_due(nanoseconds t, nanoseconds& at, std::function<void()>& fn) {
    drop_cancelled();
    if (heap_.empty() || heap_.top().at > t) return false;
    // priority_queue::top is const; the entry is moved out just before it is popped.
    auto& top = const_cast<entry&>(heap_.top());
    at = top.at;
    fn = std::move(top.fn);
    live_.erase(top.id);
    if (!top.idle) --work_count_;
    heap_.pop();
    drop_cancelled();
    return true;
}

}  // namespace pc
