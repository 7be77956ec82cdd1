// PNG files made in memory through libpng.
#include "host/png.h"

#include <png.h>

#include "pc/image.h"

namespace host {

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void no_flush(png_structp) {}

// The PNG of a picture whose rows row_at gives; "" only when libpng runs
// out of memory.
template <class RowAt>
std::string encode(int w, int h, int depth, int colour, RowAt row_at) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colour,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(row_at(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

std::string png_of_image(const uint8_t* image) {
    // A scanline of the image is already a PNG row of one-bit pixels.
    return encode(IMAGE_WIDTH, IMAGE_HEIGHT, 1, PNG_COLOR_TYPE_GRAY,
                  [image](int y) { return image + image_row_offset(y); });
}

std::string png_of_rgb(int w, int h, const uint8_t* rgb) {
    return encode(w, h, 8, PNG_COLOR_TYPE_RGB,
                  [rgb, w](int y) { return rgb + static_cast<size_t>(y) * static_cast<size_t>(w) * 3; });
}

}  // namespace host
