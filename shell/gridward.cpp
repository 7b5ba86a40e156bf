#include "shell/gridward.h"

#include <cstring>

#include "common/program_dir.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_display.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_help.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_screen_file.h"
#include "pc/kit/kit_window.h"
#include "shell/shell_state.h"

namespace gridward {

const char* const screen_names[screen_count] = {
    "background",      "menu",         "comm_parameters",     "tsr_parameters",     "on_line_screen",
    "about_gridward",  "temperature_screen", "print_select",  "bottom_screen",      "macro_screen",
    "exit_screen",     "clear_log_screen",   "load_session_screen", "save_session_screen", "clear_session_screen",
};

namespace {

constexpr uint16_t logo_paragraphs = 2227, strip_paragraphs = 134;
constexpr long logo_sizes[4] = {35628, 6404, 2132, 1108};
constexpr uint16_t key_f1 = 0x3B00;
constexpr int help_buffer_size = 5000;

void join(char* out, size_t size, const char* dir, const char* name) {
    out[0] = 0;
    if (std::strlen(dir) + std::strlen(name) + 1 <= size) {
        std::strcpy(out, dir);
        std::strcat(out, name);
    }
}

// Reads `n` bytes of the open logo file into a DOS block and puts the image at (x, y).
void put_logo_part(crt::FILE* f, uint16_t block, long n, int x, int y) {
    static uint8_t buffer[36000];
    size_t got = crt::fread(buffer, 1, size_t(n), f);
    crt::movedata_to(pc::far_ptr{block, 0}, buffer, uint16_t(got < 0xFFF0 ? got : 0xFFF0));
    gfx_put_image(x, y, pc::far_ptr{block, 0});
}

}  // namespace

int shell::fail(const char* message) {
    msg.message_box(message, 2, 1, "", "", "");
    if (logo_) crt::fclose(logo_);
    logo_ = nullptr;
    exit_handler();
    return 1;
}

int shell::set_video_mode() {
    gfx_video_config vc;
    gfx_get_video_config(&vc);
    start_mode_ = vc.mode;
    if (gfx_set_video_mode(GFX_MODE_EGA_HIRES) == GFX_OK) {
        gfx_set_clip_region(0, 0, 639, 349);
        gfx_remap_palette(2, 0, 32, 16);
        return kit_open_display(KIT_DRIVER_EGA_GRAPHICS);
    }
    graphics_mode = 0;
    if (gfx_set_video_mode(GFX_MODE_COLOR_TEXT) == GFX_OK) return kit_open_display(KIT_DRIVER_COLOR_TEXT);
    gfx_set_video_mode(GFX_MODE_MONO_TEXT);
    int ok = kit_open_display(KIT_DRIVER_MONO_TEXT);
    // Monochrome: backgrounds black or light grey, foregrounds black, grey or white.
    for (int b = 0; b < 8; ++b)
        for (int f = 0; f < 16; ++f)
            kit_map_attribute(uint8_t(b * 16 + f), uint8_t(b ? 7 : 0),
                              uint8_t(f == 0 || f == 8 ? 0 : f < 8 ? 7 : 15));
    return ok;
}

int shell::draw_logo_first_half() {
    uint16_t block = 0;
    if (crt::allocmem(logo_paragraphs, &block) != -1) return fail("Insufficient memory.");
    logo_ = crt::fopen(logo_path, "r+b");
    if (!logo_) {
        crt::freemem(block);
        return fail("Graphics file missing.");
    }
    gfx_set_color(7);
    for (int y = 3; y < 324; y += 15) gfx_line(0, y, 639, y);
    put_logo_part(logo_, block, logo_sizes[0], 28, 115);
    put_logo_part(logo_, block, logo_sizes[1], 0, 324);
    crt::freemem(block);
    return 0;
}

void shell::draw_logo_second_half() {
    gfx_set_color(3);
    gfx_line(0, 321, 639, 321);
    uint16_t block = 0;
    if (crt::allocmem(strip_paragraphs, &block) != -1) {
        // No room: this half is not drawn.
        crt::fclose(logo_);
        logo_ = nullptr;
        return;
    }
    put_logo_part(logo_, block, logo_sizes[2], 2, 321);
    static uint8_t last[1200];
    size_t got = crt::fread(last, 1, size_t(logo_sizes[3]), logo_);
    crt::fclose(logo_);
    logo_ = nullptr;
    crt::movedata_to(pc::far_ptr{block, 0}, last, uint16_t(got));
    gfx_put_image(539, 321, pc::far_ptr{block, 0});
    crt::freemem(block);
}

int shell::load_screens() {
    kit_screen_file* file = kit_screen_file_open(screen_path, "CSVER 3.2");
    if (!file) return fail("Image file missing.");
    bool missing = false;
    for (int i = 0; i < screen_count; ++i) {
        screens[i] = kit_screen_load(file, screen_names[i]);
        if (!screens[i]) missing = true;
    }
    kit_screen_file_close(file);
    if (missing) return fail("Image file damaged.");
    return 0;
}

void shell::tick_handler(crt::regs& r) {
    crt::chain_intr(saved_tick_vector_, r);
    tick_step(ticks);
}

int shell::graphics_required_action(void*, int) {
    msg.message_box("Color EGA graphics required.", 3, 1, "", "", "");
    return 0;
}

int shell::about_action(void*, int) {
    kit_window* w = screens[scr_about];
    kit_form_set_key_function(w, [](kit_window*, uint16_t key) { return key == key_f1 ? 1 : 0; });
    kit_window_paint(w, KIT_PAINT_ALL);
    kit_window_run(w);
    kit_window_remove(w);
    return 0;
}

int shell::exit_action(void*, int) {
    kit_window* w = screens[scr_exit];
    kit_window_paint(w, KIT_PAINT_ALL);
    if (kit_window_run(w) == 1) quit_requested = 1;
    else kit_window_remove(w);
    return 0;
}

void shell::fill_menu_table() {
    menu_action_table[1][5] = &shell::about_action;
    menu_action_table[3][1] = &shell::comm_parameters_action;
    menu_action_table[3][2] = &shell::tsr_parameters_action;
    menu_action_table[3][3] = &shell::macro_action;
    menu_action_table[3][4] = &shell::temperature_action;
    menu_action_table[1][6] = &shell::exit_action;
    if (!graphics_mode) {
        menu_action_table[1][1] = &shell::graphics_required_action;
        menu_action_table[1][2] = &shell::graphics_required_action;
        menu_action_table[2][1] = &shell::graphics_required_action;
    }
}

void shell::main_loop() {
    while (!quit_requested) {
        int code = kit_menu_run(screens[scr_menu]);
        int menu = code / 10, item = code % 10;
        if (code < 0 || menu < 1 || menu > 3) continue;
        menu_action action = menu_action_table[menu][item];
        if (action) (this->*action)(nullptr, code);
    }
    kit_window_destroy(screens[scr_menu]);
    screens[scr_menu] = nullptr;
}

void shell::exit_handler() {
    if (exit_done_) return;
    exit_done_ = true;
    cnf_file.close();
    if (help_file_) crt::fclose(help_file_);
    help_file_ = nullptr;
    gfx_remap_palette(2, 0, 42, 0);
    kit_close_display();
    gfx_set_video_mode(start_mode_);
    crt::regs r;
    r.ax = 0x0600;
    r.bh = 0x07;
    r.cx = 0;
    r.dx = 0x184F;
    crt::int86(0x10, &r, &r);
    if (!(saved_tick_vector_ == tick_handler_)) crt::setvect(0x1C, saved_tick_vector_);
}

int shell::start_up(const char* start_path) {
    // Ctrl-C and Ctrl-Break do nothing for the whole run: both reach the
    // program as INT 23h, whose vector DOS puts back when the program ends.
    crt::setvect(0x23, crt::interrupt_handler([](crt::regs&) {}));
    program_directory(start_path, program_dir, sizeof program_dir);
    if (!set_video_mode()) return 1;
    kit_mouse_support(1);
    kit_enable_screen_files();
    mouse_pointer_hide();
    saved_tick_vector_ = crt::getvect(0x1C);
    tick_handler_ = crt::interrupt_handler([this](crt::regs& r) { tick_handler(r); });
    if (!(saved_tick_vector_ == tick_handler_)) crt::setvect(0x1C, tick_handler_);
    join(cnf_path, sizeof cnf_path, program_dir, "GRIDWARD.CNF");
    join(screen_path, sizeof screen_path, program_dir, "GRIDWARD.SCR");
    join(logo_path, sizeof logo_path, program_dir, "GRIDWARD.LGO");
    join(help_path, sizeof help_path, program_dir, "GRIDWARD.HLP");
    if (graphics_mode && draw_logo_first_half()) return 1;
    if (load_screens()) return 1;
    cnf_file.load(cnf_path, cnf, msg);
    fill_menu_table();
    kit_window_paint(screens[scr_background], KIT_PAINT_ALL);
    if (graphics_mode) draw_logo_second_half();
    help_file_ = crt::fopen(help_path, "rb");
    if (!help_file_) return fail("Unable to open the help file.");
    if (kit_help_start(help_file_, help_buffer_size, kit_help_window()) != KIT_HELP_OK)
        return fail("Unable to initialize the help system.");
    return 0;
}

int shell::main(int, char** argv) {
    if (start_up(argv[0])) return 1;
    kit_window_paint(screens[scr_menu], KIT_PAINT_ALL);
    mouse_pointer_show();
    main_loop();
    exit_handler();
    return 0;
}

std::unique_ptr<pc::dos::program> make_program() { return std::make_unique<shell>(); }

}  // namespace gridward
