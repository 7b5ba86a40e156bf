#include "macro/gwmacro.h"

#include <cstring>

#include "common/macro_keys.h"
#include "common/file_names.h"
#include "common/tsr_control.h"
#include "pc/crt/crt.h"
#include "pc/crt/stdio.h"

namespace gwmacro {

namespace {

// Double-line box characters of code page 437.
const char title_box[] =
    "\n\xC9"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBB\n"
    "\xBA  GWMACRO - GridWard shutdown macro     \xBA\n"
    "\xBA  installer for ZOLVAN TORVALE UPS      \xBA\n"
    "\xBA  Release 1.0                           \xBA\n"
    "\xC8"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBC\n";

class gwmacro_program : public pc::dos::program {
public:
    int main(int argc, char** argv) override;

private:
    int read_macro_file(const char* name);

    char program_dir_[80] = {};
    char text_[macro_text_size + 1] = {};
    shutdown_macro macro_ = {};
};

int gwmacro_program::read_macro_file(const char* name) {
    char path[160];
    if (!program_path(path, sizeof path, program_dir_, name, macro_file_extension)) return 0;
    crt::FILE* f = crt::fopen(path, "r");
    if (!f) return 0;
    size_t n = crt::fread(text_, 1, macro_text_size, f);
    crt::fclose(f);
    text_[n] = 0;  // the text ends at its first NUL or with the data
    return 1;
}

int gwmacro_program::main(int argc, char** argv) {
    program_directory(argv[0], program_dir_, sizeof program_dir_);
    uint8_t mux_id = find_resident_monitor();
    if (!mux_id) {
        crt::printf("\nZOLVAN GridWard is not resident.\n\a");
        return 1;
    }
    crt::printf("%s", title_box);
    if (argc < 2) {
        crt::printf("Usage: gwmacro { /macro | filename }.\n\a");
        return 1;
    }
    if (argv[1][0] == '/') {
        std::strncpy(text_, argv[1] + 1, macro_text_size - 1);
    } else if (!read_macro_file(argv[1])) {
        crt::printf("\nUnable to open macro file.\n\a");
        return 1;
    }
    int count = translate_macro_text(text_, macro_.keys, macro_max_keys);
    if (count < 0) {
        // The resident's area holds 80 keys: a longer macro is refused whole.
        crt::printf("\nMacro too long: more than %d keys.\n\a", macro_max_keys);
        return 1;
    }
    macro_.count = uint16_t(count);

    crt::regs r = mux_request(mux_id, MUX_GET_MACRO);
    pc::far_ptr area{r.dx, r.ax};
    // The count goes first: a shutdown typing the old macro meanwhile reads it.
    crt::poke(area.seg, area.off, macro_.count);
    for (int i = 0; i < count; ++i) crt::poke(area.seg, uint16_t(area.off + 2 + 2 * i), macro_.keys[i]);

    crt::printf(count ? "\n* Shutdown macro installed *\n" : "\n* Shutdown macro removed *\n");
    return 0;
}

}  // namespace

std::unique_ptr<pc::dos::program> make_program() { return std::make_unique<gwmacro_program>(); }

}  // namespace gwmacro
