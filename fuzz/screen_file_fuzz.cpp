// The screen file from any bytes, after its version line: every screen it names
// is loaded, painted and taken away again, as gridward loads its screens. A
// screen that makes no sense does not load; nothing may crash, overflow or hang.
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include "fuzz/kit_pc.h"
#include "pc/kit/kit_screen_file.h"
#include "pc/kit/kit_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The names of the screens it holds, and one that it may not.
    std::set<std::string> names{"main_menu"};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line) && names.size() < 8;)
        if (line.rfind("screen ", 0) == 0) names.insert(line.substr(7, line.find_first_of(" \r", 7) - 7));
    fuzz::run_on_pc("CSVER 3.2\n" + text, [&names] {
        kit_enable_screen_files();
        kit_screen_file* f = kit_screen_file_open("C:\\INPUT", "CSVER 3.2");
        if (!f) return;
        for (const std::string& name : names) {
            kit_window* w = kit_screen_load(f, name.c_str());
            if (!w) continue;
            kit_window_paint(w, KIT_PAINT_ALL);
            kit_window_destroy(w);
        }
        kit_screen_file_close(f);
    });
    return 0;
}
