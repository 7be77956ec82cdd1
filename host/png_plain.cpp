// PNG files where there is no libpng (the web build): stored PNGs.
#include "host/png.h"

namespace host {

std::string png_of_image(const uint8_t* image) { return stored_png_of_image(image); }

std::string png_of_rgb(int w, int h, const uint8_t* rgb) { return stored_png_of_rgb(w, h, rgb); }

const std::string& png_failure() {
    static const std::string none;
    return none;
}

}  // namespace host
