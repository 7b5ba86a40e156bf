/*
 * Shows the screen that holds the text window, keeps the pixels its graphics frame covers, and
 * prints the text. In graphics, text_view_show copies those pixels to a DOS block before it
 * paints; text_view_frame_put_back draws them again and frees the block. The segment in
 * run.text_view links the two calls: while it is nonzero, a copy is held.
 */
#include "shell/text_view.h"

#include "pc/crt/stdio.h"
#include "pc/gfx/gfx.h"
#include "pc/kit/kit_editor.h"
#include "pc/kit/kit_window.h"
#include "shell/frames.h"
#include "shell/gridward_run.h"

namespace gridward {

namespace {
// What the frame covers beyond the window's own save-under.
constexpr frame_rect under_frame = text_view_frame.outer;
}  // namespace

kit_editor* text_view_editor(gridward_run& run) { return kit_editor_of(run.screens[scr_on_line], 0); }

void text_view_show(gridward_run& run) {
    kit_window* screen = run.screens[scr_on_line];
    text_view_state& s = run.text_view;
    if (!run.graphics_mode) {
        kit_window_paint(screen, KIT_PAINT_ALL);
        return;
    }
    gfx_set_viewport_whole_screen();
    gfx_set_clip_region(0, 0, 639, 349);
    // The frame reaches beyond the window's own save-under: keep what it covers.
    if (!s.under_frame) {
        // Copied only while none is held, as a second show would copy the frame itself. size / 16
        // + 1 paragraphs covers a partial one: 33 bytes take 3. Without a block the frame is still
        // drawn, but nothing is put back.
        long size = gfx_image_size(under_frame.left, under_frame.top, under_frame.right, under_frame.bottom);
        uint16_t block = 0;
        if (size > 0 && crt::allocmem(uint16_t(size / 16 + 1), &block) == -1) {
            gfx_get_image(under_frame.left, under_frame.top, under_frame.right, under_frame.bottom,
                          pc::far_ptr{block, 0});
            s.under_frame = block;
        }
    }
    kit_window_paint(screen, KIT_PAINT_ALL);
    draw_text_view_frame();
}

void text_view_frame_put_back(gridward_run& run) {
    text_view_state& s = run.text_view;
    if (!run.graphics_mode || !s.under_frame) return;
    mouse_pointer_hide();
    gfx_set_viewport_whole_screen();
    gfx_put_image(under_frame.left, under_frame.top, pc::far_ptr{s.under_frame, 0});
    mouse_pointer_show();
    crt::freemem(s.under_frame);
    s.under_frame = 0;
}

int print_text_view(gridward_run& run, kit_editor* text) {
    pc::far_ptr& fail = run.text_view.fail_handler;
    // A printer that is off or out of paper fails the write: no question.
    if (fail.null()) fail = crt::interrupt_handler([](crt::regs& r) { r.al = 3; });
    pc::far_ptr before = crt::getvect(0x24);
    crt::setvect(0x24, fail);
    int printed = 0;
    crt::FILE* prn = crt_stdprn;
    // A zero byte tries the printer first, so that "not ready" is told apart from a failure
    // midway.
    if (crt::fputc(0, prn) < 0) {
        run.msg.message_box("Printer not ready!", 2, 1, "", "", "");
    } else if (kit_editor_write(text, prn) < 0) {
        run.msg.message_box("Printer error!", 2, 1, "", "", "");
    } else {
        crt::fputc(0x0C, prn);
        printed = 1;
    }
    crt::setvect(0x24, before);
    return printed;
}

}  // namespace gridward
