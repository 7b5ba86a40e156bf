#pragma once
// Native handlers with far addresses. Registering a handler writes a four-byte
// stub at its address (F1h, the handler's id, CFh), so a vector that points at it
// is an ordinary far address: it can be saved, compared, chained and restored, and
// a vector that points at an IRET byte (CFh) is recognised as one.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

namespace pc {

using native_handler = std::function<void(regs&)>;
using owner_id = uint32_t;  // 0: the machine itself (BIOS, DOS); else a program run

constexpr uint8_t stub_opcode = 0xF1;
constexpr uint8_t iret_opcode = 0xCF;
constexpr uint16_t stub_size = 4;

// A stretch of memory where stubs are laid out one after another.
struct code_area {
    far_ptr base;
    uint16_t capacity = 0;  // bytes
    uint16_t used = 0;
    owner_id owner = 0;
};

class code_registry {
public:
    explicit code_registry(memory& mem) : mem_(mem) {}

    // Any callable taking regs&: it is kept as it is (no std::function around it),
    // since every interrupt calls through here.
    template <class F>
    far_ptr add(code_area& area, F&& fn) {
        using T = std::decay_t<F>;
        held h{new T(std::forward<F>(fn)), [](void* p, regs& r) { (*static_cast<T*>(p))(r); },
               [](void* p) { delete static_cast<T*>(p); }};
        return add_held(area, h);
    }

    // A handler object on the heap (it stays where it is while it runs, whatever
    // happens to the table) and the two functions that call and destroy it.
    struct held {
        void* object = nullptr;
        void (*call)(void*, regs&) = nullptr;
        void (*destroy)(void*) = nullptr;
        void free() const {
            if (object) destroy(object);
        }
    };
    // A handler's entry: the table may grow while a handler runs (it registers
    // another), so a caller takes what it needs before it calls.
    struct slot {
        held h;
        owner_id owner = 0;
        int* calls = nullptr;  // the owner's count of running calls
        // Linear address of the stub; 0 for a free id (no stub lies at 0000:0000,
        // which holds the vector table).
        uint32_t at = 0;
    };
    // The handler at a far address, its owner and where that owner's calls are
    // counted; null when the address holds no live stub. Every interrupt comes
    // through here, so it is one look at memory and one at a flat table.
    const slot* find(far_ptr at) const { return find_stub(at.linear(), mem_.read32(at.linear())); }
    // The same, for the four bytes `stub` already read at linear address `a`.
    const slot* find_stub(uint32_t a, uint32_t stub) const {
        if (uint8_t(stub) != stub_opcode) return nullptr;  // F1h, the id, CFh
        uint16_t id = uint16_t(stub >> 8);
        if (id >= slot_limit_) return nullptr;
        const slot& s = slots_[id];
        // A stub copied elsewhere, or a released id (at 0, object null).
        if (s.at != a || !s.h.object) return nullptr;
        return &s;
    }
    owner_id owner_at(far_ptr at) const;
    // Forgets every handler of an owner; their stubs now lead nowhere.
    void release(owner_id owner);

    // A program's handler runs between enter() and leave() (the machine's own, never
    // released, need neither). It may release its own owner while it runs (a program
    // that ends from inside an interrupt): released handlers are destroyed only once
    // no program's handler runs any more.
    void enter(int* calls) {
        ++running_;
        ++*calls;
    }
    void leave(int* calls) {
        --*calls;
        if (--running_ == 0 && !retired_.empty()) destroy_retired();
    }
    // How many calls into a program's code are running now.
    int calls_into(owner_id owner) const;

    ~code_registry();
    code_registry(const code_registry&) = delete;
    code_registry& operator=(const code_registry&) = delete;

private:
    far_ptr add_held(code_area& area, held h);
    [[gnu::noinline]] void destroy_retired();

    memory& mem_;
    std::vector<slot> slots_{1};  // id 0 is never used
    uint32_t slot_limit_ = 1;     // slots_.size(), kept for find()
    std::vector<uint16_t> free_ids_;
    std::vector<held> retired_;
    // Each owner's count of running calls. Owners are few (the machine, a program, a
    // resident or two) and their entries are never removed, nor moved (a deque),
    // so a slot keeps a pointer to its owner's, which a running call holds.
    std::deque<std::pair<owner_id, int>> calls_;
    int running_ = 0;
};

}  // namespace pc
