/*
 * Writes and reads pictures through libpng, one row at a time. The public functions own the file,
 * the row buffer and the libpng structs, while encode() and decode() make the calls that can fail.
 * A failure there jumps back to their setjmp and returns false, with libpng's message already in
 * the caller's error string; the caller then destroys the structs and puts the path in front of
 * the message.
 */
#include "pc/front/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace pc {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// libpng reports failures by longjmp; the message is kept for the caller.
void on_png_error(png_structp png, png_const_charp message) {
    // The error pointer is the string that write_png() or read_png() passed when creating the
    // struct.
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    // libpng requires that an error handler does not return to it.
    png_longjmp(png, 1);
}

// Takes the place of libpng's default handler, which would print to standard error.
void on_png_warning(png_structp, png_const_charp) {}

// The libpng calls, where a failure comes back by longjmp: kept apart from the
// strings and files of the callers, which a jump could leave clobbered. `row` is
// the caller's, so nothing here needs destroying after a jump.
bool encode(png_structp png, png_infop info, std::FILE* f, const rgb_image& image, std::vector<png_byte>& row) {
    // setjmp gives 0 when first called and nonzero when on_png_error jumps back, so a failure in
    // the calls below comes out here as false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint32_t c = image.at(x, y);
            // Pixels are 0xRRGGBB: 0x00AA5500 becomes the bytes AA, 55, 00.
            row[size_t(x) * 3] = png_byte(c >> 16);
            row[size_t(x) * 3 + 1] = png_byte(c >> 8);
            row[size_t(x) * 3 + 2] = png_byte(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    return true;
}

bool decode(png_structp png, png_infop info, std::FILE* f, rgb_image& image, std::vector<png_byte>& row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_read_info(png, info);
    // These four requests bring other formats to three bytes per pixel, which the unpacking loop
    // below relies on.
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    // Applies the requests to info; the row size asked for before this would be that of the file's
    // own format.
    png_read_update_info(png, info);
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    image.pixels.assign(size_t(image.width) * size_t(image.height), 0);
    row.resize(png_get_rowbytes(png, info));
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < image.width; ++x)
            image.pixels[size_t(y * image.width + x)] = uint32_t(row[size_t(x) * 3]) << 16 |
                                                        uint32_t(row[size_t(x) * 3 + 1]) << 8 | row[size_t(x) * 3 + 2];
    }
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const rgb_image& image, std::string& error) {
    // In these returns the comma operator sets error first and then yields false.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width * image.height))
        return error = "no picture to write", false;
    std::FILE* raw = std::fopen(path.c_str(), "wb");
    if (!raw) return error = "cannot write " + path + ": " + std::strerror(errno), false;
    file_ptr f(raw);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, since info stays null when png is null, and the destroy call
    // accepts a null png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return error = "out of memory for the PNG encoder", false;
    }
    std::vector<png_byte> row(size_t(image.width) * 3);
    bool written = encode(png, info, f.get(), image, row);
    // A write the disk refused is told by its reason, not by libpng's "Write Error".
    int write_errno = errno;
    png_destroy_write_struct(&png, &info);
    if (!written && std::ferror(f.get()) && write_errno) error = std::strerror(write_errno);
    // The right side is built before the assignment, so the old message survives at the end of the
    // new one.
    if (!written) return error = "cannot write " + path + ": " + error, false;
    // stdio buffers what libpng writes, so a full disk may show only at the flush or the close.
    // release() takes the file from file_ptr, so that it is closed only once.
    if (std::fflush(f.get()) != 0) return error = "cannot write " + path + ": " + std::strerror(errno), false;
    // The last of it reaches the disk at the close.
    if (std::fclose(f.release()) != 0) return error = "cannot write " + path + ": " + std::strerror(errno), false;
    return true;
}

bool read_png(const std::string& path, rgb_image& image, std::string& error) {
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    if (!raw) return error = "cannot read " + path + ": " + std::strerror(errno), false;
    file_ptr f(raw);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return error = "out of memory for the PNG decoder", false;
    }
    std::vector<png_byte> row;
    bool read = decode(png, info, f.get(), image, row);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) return error = "cannot read " + path + ": " + error, false;
    return true;
}

}  // namespace pc
