// Pictures as PNG files, made in memory: the image as the 640x200 one-bit
// picture it is, and a picture in colour as a person saw it.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The CGA-layout image as a 640x200 one-bit PNG (lit pixels white).
std::string png_of_image(const uint8_t* image);

// A picture of w x h pixels, three bytes (red, green, blue) a pixel, row
// by row, as a PNG.
std::string png_of_rgb(int w, int h, const uint8_t* rgb);

// Both give "" when no PNG could be made (libpng could not be loaded, or
// ran out of memory); this says why.
const std::string& png_failure();

// The same pictures as PNGs whose rows are stored without compression:
// what png_of_image and png_of_rgb give where there is no libpng.
std::string stored_png_of_image(const uint8_t* image);
std::string stored_png_of_rgb(int w, int h, const uint8_t* rgb);

}  // namespace host
