#include "pc/boot/page_printer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/devices/video_font.h"
#include "pc/front/png.h"

namespace pc {

namespace {

// The highest NNNN of the page-NNNN.png files in `dir`, 0 when there is none.
int last_page_in(const std::string& dir) {
    int last = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            int n = 0;
            char tail[8] = {};
            if (std::sscanf(e->d_name, "page-%d.%4s", &n, tail) == 2 && std::strcmp(tail, "png") == 0 && n > last)
                last = n;
        }
        ::closedir(d);
    }
    return last;
}

}  // namespace

page_printer::page_printer(std::string dir)
    : devices::switchable_printer("", devices::printer_power::on),
      dir_(std::move(dir)),
      model_(devices::printer_font{&cp437_font_8x14[0][0], font_height}) {
    if (::mkdir(dir_.c_str(), 0755) != 0 && errno != EEXIST)
        error_ = "cannot make " + dir_ + ": " + std::strerror(errno);
    next_page_ = last_page_in(dir_) + 1;
}

page_printer::~page_printer() {
    if (error_.empty() && model_.eject_if_printed()) write_finished();
}

std::string page_printer::page_path(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "page-%04d.png", number);
    return dir_ + "/" + name;
}

uint8_t page_printer::status() {
    if (power() != devices::printer_power::on) return switchable_printer::status();
    return error_.empty() ? uint8_t(devices::printer_status::not_busy | devices::printer_status::selected) : uint8_t(devices::printer_status::io_error | devices::printer_status::selected);
}

bool page_printer::write(uint8_t byte) {
    if (power() != devices::printer_power::on) return true;
    if (!error_.empty()) return false;
    model_.feed(byte);
    write_finished();
    return error_.empty();
}

void page_printer::write_finished() {
    for (const devices::dot_page& sheet : model_.take_finished()) {
        devices::paper_picture paper = devices::draw_paper(sheet);
        rgb_image image;
        image.width = paper.width;
        image.height = paper.height;
        image.pixels.resize(paper.grey.size());
        for (size_t i = 0; i < paper.grey.size(); ++i) image.pixels[i] = uint32_t(paper.grey[i]) * 0x010101u;
        if (!write_png(page_path(next_page_), image, error_)) return;
        ++next_page_;
        ++pages_written_;
    }
}

}  // namespace pc
