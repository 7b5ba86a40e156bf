#include "pc/boot/page_printer.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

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
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec || !std::filesystem::is_directory(dir_, ec)) {
        error_ = "cannot make the folder " + dir_ + ": " + (ec ? ec.message() : "it is not a folder");
        return;
    }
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
    using namespace devices::printer_status;
    if (power() != devices::printer_power::on) return switchable_printer::status();
    return error_.empty() ? uint8_t(not_busy | selected) : uint8_t(io_error | selected);
}

bool page_printer::write(uint8_t byte) {
    if (power() != devices::printer_power::on) return true;
    if (!error_.empty()) return false;
    model_.feed(byte);
    write_finished();
    return error_.empty();
}

void page_printer::retry() {
    // The pages before were written where they should be; the folder may have
    // room again, or be back.
    error_.clear();
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
}

bool page_printer::save(const devices::dot_page& sheet, int number, std::string& error) {
    devices::paper_picture paper = devices::draw_paper(sheet);
    rgb_image image;
    image.width = paper.width;
    image.height = paper.height;
    image.pixels.resize(paper.grey.size());
    for (size_t i = 0; i < paper.grey.size(); ++i) image.pixels[i] = uint32_t(paper.grey[i]) * 0x010101u;
    // The numbering skips this name ("png.part" is no "png").
    const std::string path = page_path(number), part = path + ".part";
    bool saved = write_png(part, image, error);
    // The user knows the page by its own name.
    if (size_t at = error.find(part); !saved && at != std::string::npos) error.replace(at, part.size(), path);
    if (saved && std::rename(part.c_str(), path.c_str()) != 0) {
        error = "cannot name " + path + ": " + std::strerror(errno);
        saved = false;
    }
    if (!saved) std::remove(part.c_str());
    return saved;
}

void page_printer::write_finished() {
    for (const devices::dot_page& sheet : model_.take_finished()) {
        // After a lost page the printer is in error: what follows in the same
        // feed is lost with it.
        if (!error_.empty()) continue;
        std::string why;
        if (!save(sheet, next_page_, why)) {
            error_ = "page " + std::to_string(next_page_) + " lost: " + why;
            report(error_);
            continue;
        }
        ++next_page_;
        ++pages_written_;
    }
}

}  // namespace pc
