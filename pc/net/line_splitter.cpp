/*
 * Cuts incoming bytes into lines for callbacks, keeping an unfinished line or the dropping state
 * between calls to take.
 */
#include "pc/net/line_splitter.h"

#include <algorithm>
#include <cstring>

namespace pc::net {

void line_splitter::take(const char* data, size_t n, const std::function<void(const std::string&)>& line,
                         const std::function<void()>& too_long) {
    for (size_t i = 0; i < n;) {
        const char* nl = static_cast<const char*>(std::memchr(data + i, '\n', n - i));
        size_t len = nl ? size_t(nl - (data + i)) : n - i;
        if (!dropping_) {
            // At most one byte past the limit is kept, enough to prove the line too long: with
            // max_ 8 and 4 bytes held, 5 more fit.
            partial_.append(data + i, std::min(len, max_ + 1 - partial_.size()));
            if (partial_.size() > max_) {
                partial_.clear();
                dropping_ = true;
                too_long();
            }
        }
        i += len;
        if (!nl) break;
        ++i;
        std::string whole = std::move(partial_);
        partial_.clear();
        if (dropping_) dropping_ = false;
        else line(whole);
    }
}

}  // namespace pc::net
