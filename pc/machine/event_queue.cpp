#include "pc/machine/event_queue.h"

#include <algorithm>

namespace pc {

event_queue::~event_queue() {
    for (auto& e : pending_) slot_at(e.slot).clear();
    ticker_.clear();
}

uint32_t event_queue::new_slot() {
    if (slot_count_ % block_size == 0) {
        blocks_.push_back(std::make_unique<slot[]>(block_size));
        free_slots_.resize(slot_count_ + block_size);
    }
    return slot_count_++;
}

event_id event_queue::push(nanoseconds at, uint32_t s, bool idle) {
    event_id id = next_id_++;
    entry e{at, id, s, idle};
    // Put in from the end, where the soonest are: the few due before it move up by
    // one (an insertion step: fewer than a handful are pending).
    pending_.push_back(e);
    entry* p = pending_.data();
    size_t i = pending_.size() - 1;
    while (i > 0 && later(e, p[i - 1])) {
        p[i] = p[i - 1];
        --i;
    }
    p[i] = e;
    if (at < next_at_) next_at_ = at;
    if (!idle) ++work_count_;
    return id;
}

void event_queue::cancel(event_id id) {
    if (ticker_armed_ && id == ticker_at_.id) {
        ticker_armed_ = false;
        note_next();
        return;
    }
    auto it = std::find_if(pending_.begin(), pending_.end(), [id](const entry& e) { return e.id == id; });
    if (it == pending_.end()) return;  // already run, or never scheduled
    if (!it->idle) --work_count_;
    uint32_t s = it->slot;
    pending_.erase(it);
    note_next();
    free_slot(s);
}

}  // namespace pc
