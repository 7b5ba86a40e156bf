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
// The bytes that c_escape wrote as `text`, for a reader of the trace. A backslash
// that starts none of its escapes stands for itself.
std::string c_unescape(std::string_view text);

class trace {
public:
    ~trace();
    bool open(const std::string& path);  // false when the file cannot be created
    // Every finished line also goes to the listener (scenario expectations use it).
    std::function<void(const std::string& line)> listener;

    bool active() const { return file_ || listener; }
    void bytes(nanoseconds at, std::string_view source, std::string_view data);
    void event(nanoseconds at, std::string_view source, std::string_view text);
    // Writes every burst still held, whole, and the file's buffer: at exit, and on a
    // signal once the PC has stopped at an interrupt point.
    void flush();
    // Machine time has reached `now`: a burst that has been quiet for
    // `quiet_write` is written, so that the answer to the last command before a
    // long silence (an OFF with its delay) is in the file within a second, not at
    // the next byte. Lines and their order are those that later bytes would give.
    void time_passed(nanoseconds now) {
        if (now >= write_due_) write_quiet(now);
    }
    static constexpr nanoseconds quiet_write = ns_per_s;

private:
    void emit(nanoseconds at, std::string_view source, const std::string& text);

    struct burst {
        std::string source, data;
        nanoseconds start = 0, last = 0;
    };
    // Writes the bursts that have gone quiet by `now` (all of them without it), oldest first.
    void flush_quiet(nanoseconds now, bool all);
    void write_quiet(nanoseconds now);
    void plan_write();

    std::FILE* file_ = nullptr;
    std::vector<burst> bursts_;
    // When the burst quiet the longest will have been quiet for `quiet_write`.
    nanoseconds write_due_ = ~nanoseconds(0);
};

}  // namespace pc
