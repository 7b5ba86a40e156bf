#include "pc/dos/memory_arena.h"

#include <cstring>

#include "pc/dos/dos_errors.h"

namespace pc::dos {

namespace {
constexpr uint8_t mid_block = 'M', last_block = 'Z';
uint32_t at(uint16_t header) { return uint32_t(header) << 4; }
}  // namespace

void memory_arena::write_header(uint16_t header, uint8_t kind, uint16_t owner, uint16_t size) {
    mem_.write8(at(header), kind);
    mem_.write16(at(header) + 1, owner);
    mem_.write16(at(header) + 3, size);
    if (owner == 0) mem_.fill(at(header) + 8, 0, 8);
}

void memory_arena::init(uint16_t first, uint16_t end) {
    first_ = first;
    end_ = end;
    mem_.fill(at(first), 0, 16);
    write_header(first, last_block, 0, uint16_t(end - first - 1));
}

bool memory_arena::is_block(uint16_t seg) const {
    for (uint16_t h = first_;;) {
        if (uint16_t(h + 1) == seg) return true;
        if (mem_.read8(at(h)) != mid_block) return false;
        h = uint16_t(h + 1 + mem_.read16(at(h) + 3));
    }
}

uint16_t memory_arena::allocate(uint16_t paras, uint16_t owner, int& error, uint16_t& largest) {
    largest = 0;
    for (uint16_t h = first_;;) {
        uint8_t kind = mem_.read8(at(h));
        uint16_t size = mem_.read16(at(h) + 3);
        if (mem_.read16(at(h) + 1) == 0) {
            if (size >= paras) {
                if (size > paras) {
                    uint16_t rest = uint16_t(h + 1 + paras);
                    write_header(rest, kind, 0, uint16_t(size - paras - 1));
                    kind = mid_block;
                }
                write_header(h, kind, owner, paras);
                error = err_none;
                return uint16_t(h + 1);
            }
            if (size > largest) largest = size;
        }
        if (kind != mid_block) break;
        h = uint16_t(h + 1 + size);
    }
    error = err_insufficient_memory;
    return 0;
}

void memory_arena::merge_free() {
    for (uint16_t h = first_; mem_.read8(at(h)) == mid_block;) {
        uint16_t size = mem_.read16(at(h) + 3);
        uint16_t next = uint16_t(h + 1 + size);
        if (mem_.read16(at(h) + 1) == 0 && mem_.read16(at(next) + 1) == 0) {
            uint8_t kind = mem_.read8(at(next));
            write_header(h, kind, 0, uint16_t(size + 1 + mem_.read16(at(next) + 3)));
            continue;  // the grown block may merge with the next one too
        }
        h = next;
    }
}

int memory_arena::release(uint16_t seg) {
    if (!is_block(seg)) return err_invalid_block;
    uint16_t h = uint16_t(seg - 1);
    write_header(h, mem_.read8(at(h)), 0, mem_.read16(at(h) + 3));
    merge_free();
    return err_none;
}

int memory_arena::resize(uint16_t seg, uint16_t paras, uint16_t& largest) {
    if (!is_block(seg)) return err_invalid_block;
    uint16_t h = uint16_t(seg - 1);
    uint8_t kind = mem_.read8(at(h));
    uint16_t owner = mem_.read16(at(h) + 1);
    uint16_t size = mem_.read16(at(h) + 3);
    // What the block could reach: itself plus a free block after it.
    uint32_t room = size;
    uint8_t tail_kind = kind;
    if (kind == mid_block) {
        uint16_t next = uint16_t(h + 1 + size);
        if (mem_.read16(at(next) + 1) == 0) {
            room += 1u + mem_.read16(at(next) + 3);
            tail_kind = mem_.read8(at(next));
        }
    }
    if (paras > room) {
        largest = uint16_t(room);
        return err_insufficient_memory;
    }
    if (paras == room) {
        write_header(h, tail_kind, owner, paras);
    } else {
        write_header(h, mid_block, owner, paras);
        write_header(uint16_t(h + 1 + paras), tail_kind, 0, uint16_t(room - paras - 1));
        merge_free();
    }
    largest = paras;
    return err_none;
}

void memory_arena::release_all(uint16_t owner) {
    for (uint16_t h = first_;;) {
        uint8_t kind = mem_.read8(at(h));
        if (mem_.read16(at(h) + 1) == owner) write_header(h, kind, 0, mem_.read16(at(h) + 3));
        if (kind != mid_block) break;
        h = uint16_t(h + 1 + mem_.read16(at(h) + 3));
    }
    merge_free();
}

uint16_t memory_arena::owner_of(uint16_t seg) const {
    return is_block(seg) ? mem_.read16(at(uint16_t(seg - 1)) + 1) : 0;
}

uint16_t memory_arena::owner_at(uint32_t linear) const {
    // Bounded by the arena's end, so a chain that a program has overwritten ends the walk.
    for (uint32_t h = first_; h < end_;) {
        uint8_t kind = mem_.read8(at(uint16_t(h)));
        if (kind != mid_block && kind != last_block) return 0;
        uint32_t size = mem_.read16(at(uint16_t(h)) + 3);
        if (h + 1 + size > end_) return 0;
        uint32_t data = (h + 1) << 4;
        if (linear >= data && linear < data + (size << 4)) return mem_.read16(at(uint16_t(h)) + 1);
        if (kind == last_block) return 0;
        h += 1 + size;
    }
    return 0;
}

uint16_t memory_arena::size_of(uint16_t seg) const {
    return is_block(seg) ? mem_.read16(at(uint16_t(seg - 1)) + 3) : 0;
}

uint16_t memory_arena::largest_free() const {
    uint16_t largest = 0;
    for (uint16_t h = first_;;) {
        uint8_t kind = mem_.read8(at(h));
        uint16_t size = mem_.read16(at(h) + 3);
        if (mem_.read16(at(h) + 1) == 0 && size > largest) largest = size;
        if (kind != mid_block) break;
        h = uint16_t(h + 1 + size);
    }
    return largest;
}

void memory_arena::set_owner(uint16_t seg, uint16_t owner, const char* name) {
    if (!is_block(seg)) return;
    uint16_t h = uint16_t(seg - 1);
    mem_.write16(at(h) + 1, owner);
    if (name) {
        // The block's name field: 8 bytes, NUL-padded, no terminator when full.
        char field[8] = {};
        std::memcpy(field, name, strnlen(name, sizeof field));
        mem_.write_block(at(h) + 8, field, sizeof field);
    }
}

bool memory_arena::valid() const {
    uint32_t h = first_;
    while (h < end_) {
        uint8_t kind = mem_.read8(at(uint16_t(h)));
        if (kind != mid_block && kind != last_block) return false;
        h += 1u + mem_.read16(at(uint16_t(h)) + 3);
        if (kind == last_block) return h == end_;
    }
    return false;
}

}  // namespace pc::dos
