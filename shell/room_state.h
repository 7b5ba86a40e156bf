#pragma once
// The state of a room that shell cannot name (one in monitor/ or analysis/),
// kept by the run under its type, as DOS keeps each runtime library's state in
// the run of a program.
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace gridward {

// What a room's state derives from.
struct room_extension {
    virtual ~room_extension() = default;
};

// One state of each type, made on first use (value-initialised) and gone with
// the run.
class room_states {
public:
    template <class T>
    T& get() {
        static_assert(std::is_base_of_v<room_extension, T>, "a room's state derives from room_extension");
        for (auto& state : states_) {
            room_extension& kept = *state;
            if (typeid(kept) == typeid(T)) return static_cast<T&>(kept);
        }
        states_.push_back(std::make_unique<T>());
        return static_cast<T&>(*states_.back());
    }

private:
    std::vector<std::unique_ptr<room_extension>> states_;  // in the order they were made
};

}  // namespace gridward
