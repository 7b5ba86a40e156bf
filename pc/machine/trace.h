#pragma once
// The machine trace: one line an event, machine time in seconds, the source and
// what happened. Bytes from one source that follow each other closely share a line.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "pc/machine/event_queue.h"

namespace pc {

std::string c_escape(std::string_view bytes);

class trace {
public:
    ~trace();
    bool open(const std::string& path);  // false when the file cannot be created
    // Every finished line also goes to the listener (scenario expectations use it).
    std::function<void(const std::string& line)> listener;

    bool active() const { return file_ || listener; }
    void bytes(nanoseconds at, std::string_view source, std::string_view data);
    void event(nanoseconds at, std::string_view source, std::string_view text);
    void flush();

private:
    void emit(nanoseconds at, std::string_view source, const std::string& text);

    std::FILE* file_ = nullptr;
    std::string burst_source_, burst_;
    nanoseconds burst_start_ = 0, burst_last_ = 0;
};

}  // namespace pc
