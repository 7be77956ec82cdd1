// The image as a 640x200 PNG file.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Writes the CGA-layout image as a 640x200 one-bit PNG (lit pixels white).
// Returns false, with the reason in error, when the file cannot be written.
bool write_png(const std::string& path, const uint8_t* image, std::string& error);

}  // namespace host
