#pragma once
// The I/O port space. A port nobody answers reads FFh, as an open bus does.
#include <array>
#include <cstdint>

namespace pc {

class port_device {
public:
    virtual ~port_device() = default;
    virtual uint8_t port_in(uint16_t port) = 0;
    virtual void port_out(uint16_t port, uint8_t value) = 0;
};

class port_bus {
public:
    port_bus() { map_.fill(nullptr); }
    void attach(uint16_t first, uint16_t count, port_device* dev) {
        for (uint32_t p = first; p < uint32_t(first) + count; ++p) map_[p] = dev;
    }
    void detach(uint16_t first, uint16_t count) { attach(first, count, nullptr); }
    bool attached(uint16_t port) const { return map_[port] != nullptr; }

    uint8_t in(uint16_t port) { return map_[port] ? map_[port]->port_in(port) : 0xFF; }
    void out(uint16_t port, uint8_t v) {
        if (map_[port]) map_[port]->port_out(port, v);
    }

private:
    std::array<port_device*, 0x10000> map_;
};

}  // namespace pc
