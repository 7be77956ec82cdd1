// Files the picture tools read and write: whole files, one-bit images
// from PBM (plain P1 or raw P4), and PNG rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/png.h"

namespace images {

constexpr int MAX_WIDTH = 640;   // the screen's width
constexpr int MAX_HEIGHT = 200;  // the screen's height

// A failure with a message for standard error; the tools exit with status 1.
struct failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message);
std::string errno_text();

// A whole file (a pipe or a device read as it stands).
std::vector<uint8_t> read_file(const std::string& path);
// Written beside and renamed over the file (app/outputs.h): a failed write
// leaves the older file as it was and no half-written one.
void write_file(const std::string& path, std::string_view data);

// A one-bit image, one byte per pixel (1 lit).
struct bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A PBM of 1 to MAX_WIDTH by 1 to MAX_HEIGHT pixels; its 1 (black) is lit.
bitmap read_pbm(const std::string& path);
// A raw PBM (P4), lit pixels black.
void write_pbm(const std::string& path, const bitmap& image);

// Writes rows of packed pixels as a PNG of this bit depth and colour type.
void write_png(const std::string& path, int width, int height, int bit_depth, host::png_colour colour,
               const std::vector<std::vector<uint8_t>>& rows);

}  // namespace images
