// PNG files made in memory through libpng. Built with
// KAVOTIA_LIBPNG_ON_DEMAND (the program's own), libpng is opened when the
// first PNG is made, a screenshot at the end of a run: a run without one
// starts without loading libpng and zlib, which costs about as much as a
// whole campaign.
#include "host/png.h"

#include <png.h>

#ifdef KAVOTIA_LIBPNG_ON_DEMAND
#include <dlfcn.h>
#endif

#include "pc/image.h"

namespace host {

namespace {

// The libpng calls made here.
struct libpng {
    decltype(&png_create_write_struct) create_write_struct;
    decltype(&png_create_info_struct) create_info_struct;
    decltype(&png_destroy_write_struct) destroy_write_struct;
    decltype(&png_set_longjmp_fn) set_longjmp_fn;
    decltype(&png_get_io_ptr) get_io_ptr;
    decltype(&png_set_write_fn) set_write_fn;
    decltype(&png_set_IHDR) set_IHDR;
    decltype(&png_write_info) write_info;
    decltype(&png_write_row) write_row;
    decltype(&png_write_end) write_end;
};

std::string g_failure;

#ifdef KAVOTIA_LIBPNG_ON_DEMAND
#define KAVOTIA_TEXT(x) #x
#define KAVOTIA_NUMBER_TEXT(x) KAVOTIA_TEXT(x)
// The library the header is of: libpng16.so.16 for libpng 1.6.
constexpr const char* LIBPNG_FILE =
    "libpng" KAVOTIA_NUMBER_TEXT(PNG_LIBPNG_VER_DLLNUM) ".so." KAVOTIA_NUMBER_TEXT(PNG_LIBPNG_VER_SONUM);

template <class F>
bool find(void* lib, const char* name, F& f) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
}

// Opened once and kept; nullptr, with the reason in g_failure, when it
// cannot be.
const libpng* open_libpng() {
    void* lib = dlopen(LIBPNG_FILE, RTLD_NOW | RTLD_LOCAL);
    static libpng calls;
    if (lib != nullptr && find(lib, "png_create_write_struct", calls.create_write_struct) &&
        find(lib, "png_create_info_struct", calls.create_info_struct) &&
        find(lib, "png_destroy_write_struct", calls.destroy_write_struct) &&
        find(lib, "png_set_longjmp_fn", calls.set_longjmp_fn) && find(lib, "png_get_io_ptr", calls.get_io_ptr) &&
        find(lib, "png_set_write_fn", calls.set_write_fn) && find(lib, "png_set_IHDR", calls.set_IHDR) &&
        find(lib, "png_write_info", calls.write_info) && find(lib, "png_write_row", calls.write_row) &&
        find(lib, "png_write_end", calls.write_end))
        return &calls;
    const char* why = dlerror();
    g_failure = std::string("cannot load ") + LIBPNG_FILE + (why ? std::string(": ") + why : std::string());
    return nullptr;
}

const libpng* the_libpng() {
    static const libpng* calls = open_libpng();
    return calls;
}
#else
const libpng* the_libpng() {
    static const libpng calls{
        png_create_write_struct, png_create_info_struct, png_destroy_write_struct, png_set_longjmp_fn, png_get_io_ptr,
        png_set_write_fn,        png_set_IHDR,           png_write_info,           png_write_row,      png_write_end};
    return &calls;
}
#endif

void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(the_libpng()->get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void no_flush(png_structp) {}

// The PNG of a picture whose rows row_at gives; "" when libpng cannot be
// had or runs out of memory.
template <class RowAt>
std::string encode(int w, int h, int depth, int colour, RowAt row_at) {
    const libpng* lib = the_libpng();
    if (lib == nullptr) return "";
    std::string out;
    png_structp png = lib->create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? lib->create_info_struct(png) : nullptr;
    if (!png || !info) {
        lib->destroy_write_struct(&png, &info);
        g_failure = "out of memory";
        return "";
    }
    if (setjmp(*lib->set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        lib->destroy_write_struct(&png, &info);
        g_failure = "out of memory";
        return "";
    }
    lib->set_write_fn(png, &out, append, no_flush);
    lib->set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), depth, colour,
                  PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    lib->write_info(png, info);
    for (int y = 0; y < h; ++y) lib->write_row(png, const_cast<png_bytep>(row_at(y)));
    lib->write_end(png, info);
    lib->destroy_write_struct(&png, &info);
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

const std::string& png_failure() { return g_failure; }

}  // namespace host
