#include "shell/screen_area.h"

#include "pc/crt/crt.h"
#include "shell/messages.h"

namespace gridward {

uint16_t save_screen_area(const frame_rect& area) {
    long size = gfx_image_size(area.left, area.top, area.right, area.bottom);
    gfx_set_viewport_whole_screen();
    uint16_t segment = 0;
    if (size <= 0 || crt::allocmem(uint16_t(size / 16 + 1), &segment) != -1) return 0;
    mouse_pointer_hide();
    gfx_get_image(area.left, area.top, area.right, area.bottom, pc::far_ptr{segment, 0});
    mouse_pointer_show();
    return segment;
}

void restore_screen_area(const frame_rect& area, uint16_t segment) {
    gfx_set_viewport_whole_screen();
    mouse_pointer_hide();
    gfx_put_image(area.left, area.top, pc::far_ptr{segment, 0});
    mouse_pointer_show();
}

void read_area_row(uint16_t segment, int row, int width_bytes, uint8_t planes[GFX_PLANES][GFX_PLANE_LINE_BYTES]) {
    // The block may pass 64 KiB: address each row from its linear offset.
    for (int k = 0; k < GFX_PLANES; ++k) {
        long offset = 4 + (long(row) * GFX_PLANES + k) * width_bytes;
        pc::far_ptr at{uint16_t(segment + offset / 16), uint16_t(offset % 16)};
        crt::movedata_from(planes[k], at, uint16_t(width_bytes));
    }
}

}  // namespace gridward
