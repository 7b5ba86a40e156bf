#pragma once
// The machine trace: one line an event, machine time in seconds, the source and
// what happened. Bytes from one source that follow each other closely share a
// line; each source keeps its own burst, so the two directions of an echoing
// line read as two lines.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

    struct burst {
        std::string source, data;
        nanoseconds start = 0, last = 0;
    };
    // Writes the bursts that have gone quiet by `now` (all of them without it), oldest first.
    void flush_quiet(nanoseconds now, bool all);

    std::FILE* file_ = nullptr;
    std::vector<burst> bursts_;
};

}  // namespace pc
