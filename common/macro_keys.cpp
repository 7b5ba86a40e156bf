#include "common/macro_keys.h"

int translate_macro_text(const char* text, uint16_t* keys, int max_keys) {
    int count = 0;
    auto emit = [&](uint16_t key) {
        if (count < max_keys) keys[count] = key;
        ++count;
    };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p++;
        if (c == '\\') {
            if (!*p) break;
            unsigned char next = *p++;
            if (next == '(') {
                uint16_t n = 0;
                while (*p >= '0' && *p <= '9') n = uint16_t(n * 10 + (*p++ - '0'));
                if (*p == ')') ++p;
                emit(uint16_t((n % 256) * 256));
            } else if (next == 's' || next == 'S') {
                emit(0x0020);
            } else {
                if (next >= 'A' && next <= 'Z') next = (unsigned char)(next - 'A' + 'a');
                emit(next);
            }
        } else if (c == '^') {
            if (!*p) break;
            uint16_t control = uint16_t(*p++ & 0x1F);
            emit(control ? control : macro_pause_key);
        } else {
            emit(uint16_t(int16_t(int8_t(c))));
        }
    }
    return count > max_keys ? -1 : count;
}
