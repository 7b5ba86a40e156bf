#include "pc/net/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::net {
namespace {

// The line splitter never holds more than one line's worth of what it is sent.
TEST(net_lines, are_split_and_bounded) {
    line_splitter s(8);
    std::vector<std::string> lines;
    int refused = 0;
    auto take = [&](const std::string& bytes) {
        s.take(bytes.data(), bytes.size(), [&](const std::string& l) { lines.push_back(l); }, [&] { ++refused; });
    };
    take("ab\ncd");
    take("ef\n12345678\n123456789");
    EXPECT_LE(s.held(), 9u);
    take(std::string(100000, 'z'));
    EXPECT_LE(s.held(), 9u);
    take("\nlast\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cdef", "12345678", "last"}));
    EXPECT_EQ(refused, 1);
}

}  // namespace
}  // namespace pc::net
