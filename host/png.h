// The image as a 640x200 PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Writes the CGA-layout image as a 640x200 one-bit PNG (lit pixels white).
// Returns false, with the reason in error, when the file cannot be written.
bool write_png(const std::string& path, const uint8_t* image, std::string& error);

// The same picture as a PNG file's bytes, its rows stored without
// compression: what write_png writes where there is no libpng.
std::vector<uint8_t> stored_png(const uint8_t* image);

}  // namespace host
