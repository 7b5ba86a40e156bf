#pragma once
// Native handlers with far addresses. Registering a handler writes a four-byte
// stub at its address (F1h, the handler's id, CFh), so a vector that points at it
// is an ordinary far address: it can be saved, compared, chained and restored, and
// a vector that points at an IRET byte (CFh) is recognised as one.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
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

    far_ptr add(code_area& area, native_handler fn);
    // The handler at a far address, its owner and where that owner's calls are
    // counted; fn is null when the address holds no live stub. Every interrupt comes
    // through here, so it is one look at memory and one at a flat table.
    struct found {
        const native_handler* fn = nullptr;
        owner_id owner = 0;
        uint32_t counter = 0;  // index of the owner's count of running calls
    };
    found find(far_ptr at) const {
        uint32_t a = at.linear();
        uint32_t stub = mem_.read32(a);  // F1h, the id, CFh
        if (uint8_t(stub) != stub_opcode) return {};
        uint16_t id = uint16_t(stub >> 8);
        if (id == 0 || id >= slot_limit_) return {};
        const slot& s = slots_[id];
        if (!s.fn || s.at != a) return {};
        return {s.fn.get(), s.owner, s.counter};
    }
    owner_id owner_at(far_ptr at) const;
    // Forgets every handler of an owner; their stubs now lead nowhere.
    void release(owner_id owner);

    // A handler runs between enter() and leave(). It may release its own owner while
    // it runs (a program that ends from inside an interrupt): released handlers are
    // destroyed only once no handler runs any more.
    void enter(const found& h) {
        ++running_;
        ++calls_[h.counter].second;
    }
    void leave(uint32_t counter) {
        --calls_[counter].second;
        if (--running_ == 0 && !retired_.empty()) retired_.clear();
    }
    // How many calls into an owner's code are running now.
    int calls_into(owner_id owner) const;

private:
    struct slot {
        std::unique_ptr<const native_handler> fn;
        owner_id owner = 0;
        uint32_t counter = 0;  // index into calls_
        uint32_t at = 0;       // linear address of the stub
    };
    memory& mem_;
    std::vector<slot> slots_{1};  // id 0 is never used
    uint32_t slot_limit_ = 1;     // slots_.size(), kept for find()
    std::vector<uint16_t> free_ids_;
    std::vector<std::unique_ptr<const native_handler>> retired_;
    // Each owner's count of running calls. Owners are few (the machine, a program, a
    // resident or two) and their entries are never removed, so an index held by a
    // running call stays good.
    std::vector<std::pair<owner_id, int>> calls_;
    int running_ = 0;
};

}  // namespace pc
