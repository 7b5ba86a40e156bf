#include "shell/start_up.h"

#include "common/file_names.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_display.h"
#include "pc/kit/kit_form.h"
#include "pc/kit/kit_help.h"
#include "pc/kit/kit_keys.h"
#include "pc/kit/kit_screen_file.h"
#include "pc/kit/kit_window.h"
#include "shell/gridward_run.h"

namespace gridward {

namespace {

constexpr uint16_t logo_paragraphs = 2227, strip_paragraphs = 134;
constexpr long logo_sizes[4] = {35628, 6404, 2132, 1108};
static_assert(logo_sizes[0] <= logo_part_max && logo_sizes[1] <= logo_part_max && logo_sizes[2] <= logo_part_max &&
              logo_sizes[3] <= logo_part_max);
constexpr int help_buffer_size = 5000;

// Reads the next `n` bytes of the open logo file into a DOS block and puts the
// image at (x, y).
void put_logo_part(start_up_state& s, uint16_t block, long n, int x, int y) {
    size_t got = crt::fread(s.logo_part, 1, size_t(n), s.logo);
    crt::movedata_to(pc::far_ptr{block, 0}, s.logo_part, uint16_t(got < 0xFFF0 ? got : 0xFFF0));
    gfx_put_image(x, y, pc::far_ptr{block, 0});
}

int fail(gridward_run& run, const char* message) {
    run.msg.message_box(message, 2, 1, "", "", "");
    if (run.start.logo) crt::fclose(run.start.logo);
    run.start.logo = nullptr;
    exit_handler(run);
    return 1;
}

int set_video_mode(gridward_run& run) {
    gfx_video_config vc;
    gfx_get_video_config(&vc);
    run.start.start_mode = vc.mode;
    if (gfx_set_video_mode(GFX_MODE_EGA_HIRES) == GFX_OK) {
        gfx_set_clip_region(0, 0, 639, 349);
        gfx_remap_palette(2, 0, 32, 16);
        return kit_open_display(KIT_DRIVER_EGA_GRAPHICS);
    }
    run.graphics_mode = 0;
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

int draw_logo_first_half(gridward_run& run) {
    uint16_t block = 0;
    if (crt::allocmem(logo_paragraphs, &block) != -1) return fail(run, "Insufficient memory.");
    // Read only: the logo is only read, and a read-only file or drive must not
    // make it "missing".
    run.start.logo = crt::fopen(run.logo_path, "rb");
    if (!run.start.logo) {
        crt::freemem(block);
        return fail(run, "Graphics file missing.");
    }
    gfx_set_color(7);
    for (int y = 3; y < 324; y += 15) gfx_line(0, y, 639, y);
    put_logo_part(run.start, block, logo_sizes[0], 28, 115);
    put_logo_part(run.start, block, logo_sizes[1], 0, 324);
    crt::freemem(block);
    return 0;
}

void draw_logo_second_half(gridward_run& run) {
    crt::FILE*& logo = run.start.logo;
    gfx_set_color(3);
    gfx_line(0, 321, 639, 321);
    uint16_t block = 0;
    if (crt::allocmem(strip_paragraphs, &block) != -1) {
        // No room: this half is not drawn.
        crt::fclose(logo);
        logo = nullptr;
        return;
    }
    put_logo_part(run.start, block, logo_sizes[2], 2, 321);
    // The last part is put after the file is closed.
    uint8_t* last = run.start.logo_part;
    size_t got = crt::fread(last, 1, size_t(logo_sizes[3]), logo);
    crt::fclose(logo);
    logo = nullptr;
    crt::movedata_to(pc::far_ptr{block, 0}, last, uint16_t(got));
    gfx_put_image(539, 321, pc::far_ptr{block, 0});
    crt::freemem(block);
}

int load_screens(gridward_run& run) {
    kit_screen_file* file = kit_screen_file_open(run.screen_path, "CSVER 3.2");
    if (!file) return fail(run, "Image file missing.");
    bool missing = false;
    for (int i = 0; i < screen_count; ++i) {
        run.screens[i] = kit_screen_load(file, screen_names[i]);
        if (!run.screens[i]) missing = true;
    }
    kit_screen_file_close(file);
    if (missing) return fail(run, "Image file damaged.");
    return 0;
}

int graphics_required_action(void* data, int) {
    run_of(data).msg.message_box("Color EGA graphics required.", 3, 1, "", "", "");
    return 0;
}

void fill_menu_table(gridward_run& run, const room_registration* rooms, int room_count) {
    for (int i = 0; i < room_count; ++i) rooms[i](run);
    // The graphics screens, whoever registered them, cannot run in text modes.
    if (!run.graphics_mode)
        for (int code : {menu_analyse_data_log, menu_analyse_saved_log, menu_monitor})
            register_action(run, code, graphics_required_action);
}

}  // namespace

void exit_handler(gridward_run& run) {
    start_up_state& s = run.start;
    if (s.exit_done) return;
    s.exit_done = true;
    run.cnf_file.close();
    if (s.help_file) crt::fclose(s.help_file);
    s.help_file = nullptr;
    gfx_remap_palette(2, 0, 42, 0);
    kit_close_display();
    gfx_set_video_mode(s.start_mode);
    crt::regs r;
    r.ax = 0x0600;
    r.bh = 0x07;
    r.cx = 0;
    r.dx = 0x184F;
    crt::int86(0x10, &r, &r);
    if (!(s.saved_tick_vector == s.tick_handler)) crt::setvect(0x1C, s.saved_tick_vector);
}

int start_up(gridward_run& run, const char* start_path, const room_registration* rooms, int room_count) {
    start_up_state& s = run.start;
    // Ctrl-C and Ctrl-Break do nothing for the whole run: both reach the
    // program as INT 23h, whose vector DOS puts back when the program ends.
    crt::setvect(0x23, crt::interrupt_handler([](crt::regs&) {}));
    // Nor may a critical error end the run: DOS's "Abort" would leave the tick
    // hook (and an open port's handler) pointing into freed memory. The call
    // fails instead, and the action that made it says what failed.
    crt::setvect(0x24, crt::interrupt_handler([](crt::regs& r) {
        crt::enable();
        r.al = 3;
    }));
    program_directory(start_path, run.program_dir, sizeof run.program_dir);
    if (!set_video_mode(run)) return 1;
    kit_mouse_support(1);
    kit_enable_screen_files();
    mouse_pointer_hide();
    s.saved_tick_vector = crt::getvect(0x1C);
    s.tick_handler = crt::interrupt_handler([&run](crt::regs& r) {
        crt::chain_intr(run.start.saved_tick_vector, r);
        tick_step(run.ticks);
    });
    if (!(s.saved_tick_vector == s.tick_handler)) crt::setvect(0x1C, s.tick_handler);
    program_path(run.cnf_path, sizeof run.cnf_path, run.program_dir, cnf_file_name);
    program_path(run.screen_path, sizeof run.screen_path, run.program_dir, screen_file_name);
    program_path(run.logo_path, sizeof run.logo_path, run.program_dir, logo_file_name);
    program_path(run.help_path, sizeof run.help_path, run.program_dir, help_file_name);
    if (run.graphics_mode && draw_logo_first_half(run)) return 1;
    if (load_screens(run)) return 1;
    run.cnf_file.load(run.cnf_path, run.cnf, run.msg);
    fill_menu_table(run, rooms, room_count);
    kit_window_paint(run.screens[scr_background], KIT_PAINT_ALL);
    if (run.graphics_mode) draw_logo_second_half(run);
    s.help_file = crt::fopen(run.help_path, "rb");
    if (!s.help_file) return fail(run, "Unable to open the help file.");
    if (kit_help_start(s.help_file, help_buffer_size, kit_help_window()) != KIT_HELP_OK)
        return fail(run, "Unable to initialize the help system.");
    return 0;
}

}  // namespace gridward
