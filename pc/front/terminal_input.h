#pragma once
// What a host terminal sends, as the PC's keyboard and mouse: bytes, escape
// sequences and UTF-8 become BIOS key words, xterm mouse reports (SGR and X10)
// become pointer positions and buttons held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Pure: it keeps only the bytes of an escape sequence not yet complete.
class key_decoder {
public:
    struct event {
        bool is_mouse = false;
        uint16_t key_word = 0;
        int x = 0, y = 0, buttons = 0;  // mouse: pixels (centre of the cell), buttons held
    };
    // Feeds bytes; completed events are appended to `out`.
    void feed(const uint8_t* data, size_t n, std::vector<event>& out);
    // A lone Esc is only known to be a key when nothing follows it for a while:
    // the frontend calls this when input has been quiet.
    void flush(std::vector<event>& out);
    bool pending() const { return !partial_.empty(); }

private:
    // Decodes the sequence at the start of `b`: the bytes it used (dropped ones too),
    // or 0 when it is not complete yet.
    size_t decode(std::string_view b, std::vector<event>& out);
    size_t decode_csi(std::string_view b, std::vector<event>& out);
    size_t decode_utf8(std::string_view b, std::vector<event>& out);
    void mouse_report(int code, int col, int row, bool release, std::vector<event>& out);

    std::string partial_;
    int buttons_ = 0;
};

}  // namespace pc
