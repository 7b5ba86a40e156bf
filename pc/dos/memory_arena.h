#pragma once
// DOS's memory arena: a chain of memory control blocks in emulated memory. Each
// block is one paragraph of header ('M', or 'Z' for the last; the owner's PSP
// segment, 0 when free; the size in paragraphs) followed by its data.
#include <cstdint>

#include "pc/machine/memory.h"

namespace pc::dos {

class memory_arena {
public:
    explicit memory_arena(memory& mem) : mem_(mem) {}

    // One free block from `first` (the first header) up to `end` (exclusive).
    void init(uint16_t first, uint16_t end);

    // Allocates `paras` paragraphs for `owner`, first fit. Returns the data
    // segment, or 0 with err_insufficient_memory and the largest free size.
    uint16_t allocate(uint16_t paras, uint16_t owner, int& error, uint16_t& largest);
    // Frees the block whose data starts at `seg`; neighbouring free blocks merge.
    int release(uint16_t seg);
    // Grows or shrinks a block in place; on failure `largest` is the most it can have.
    int resize(uint16_t seg, uint16_t paras, uint16_t& largest);
    // Frees every block owned by `owner`.
    void release_all(uint16_t owner);

    uint16_t owner_of(uint16_t seg) const;
    // The owner of the block that holds the byte at `linear`, as a memory map finds
    // it; 0 when it lies in no block or in a free one.
    uint16_t owner_at(uint32_t linear) const;
    uint16_t size_of(uint16_t seg) const;
    uint16_t largest_free() const;
    // Sets the owner (and the name shown by memory maps) of a block.
    void set_owner(uint16_t seg, uint16_t owner, const char* name = nullptr);
    // The arena's chain is intact (every header 'M' or 'Z', sizes add up).
    bool valid() const;

private:
    bool is_block(uint16_t seg) const;
    void write_header(uint16_t header, uint8_t kind, uint16_t owner, uint16_t size);
    void merge_free();

    memory& mem_;
    uint16_t first_ = 0, end_ = 0;
};

}  // namespace pc::dos
