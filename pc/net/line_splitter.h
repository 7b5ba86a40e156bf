#pragma once
// Lines from a stream of bytes, as the host faces take them (the control socket,
// the NUT server): a line ends at its newline, and one longer than the limit is
// refused whole (the rest of it up to its newline is dropped), so a sender cannot
// make the PC hold more than one line of its bytes.
#include <cstddef>
#include <functional>
#include <string>

namespace pc::net {

class line_splitter {
public:
    explicit line_splitter(size_t max) : max_(max) {}
    // `line` for each whole line (without its newline), `too_long` once for each
    // line refused.
    void take(const char* data, size_t n, const std::function<void(const std::string&)>& line,
              const std::function<void()>& too_long);
    size_t held() const { return partial_.size(); }

private:
    size_t max_;
    std::string partial_;
    bool dropping_ = false;
};

}  // namespace pc::net
