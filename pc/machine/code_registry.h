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
    // The handler at a far address, or null when the address holds no live stub.
    std::shared_ptr<const native_handler> find(far_ptr at) const;
    owner_id owner_at(far_ptr at) const;
    // Forgets every handler of an owner; their stubs now lead nowhere.
    void release(owner_id owner);

private:
    struct slot {
        std::shared_ptr<const native_handler> fn;
        owner_id owner = 0;
        far_ptr at;
        bool live = false;
    };
    memory& mem_;
    std::vector<slot> slots_{1};  // id 0 is never used
    std::vector<uint16_t> free_ids_;
};

}  // namespace pc
