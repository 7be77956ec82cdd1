// Pictures as PNG files, made in memory: the image as the 640x200 one-bit
// picture it is, a picture in colour as a person saw it, and the pictures
// of the tools. The same writer on every build, the web's included.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace host {

// The image in the PC's layout as a 640x200 one-bit PNG (lit pixels white).
std::string png_of_image(const uint8_t* image);

// A picture of w x h pixels, three bytes (red, green, blue) a pixel, row
// by row, as a PNG.
std::string png_of_rgb(int w, int h, const uint8_t* rgb);

// The PNG's colour types made here.
enum class png_colour : uint8_t { grey = 0, rgb = 2 };

// A picture of w x h pixels of `depth` bits a sample (1 or 8; 8 for
// rgb), whose rows row_at gives, each packed as a PNG row is (the first
// pixel in the highest bits, (w * bits a pixel + 7) / 8 bytes).
std::string png_of_rows(int w, int h, int depth, png_colour colour, const std::function<const uint8_t*(int)>& row_at);

// Each gives "" when no PNG could be made (there was not memory enough
// for it); this says why.
const std::string& png_failure();

}  // namespace host
