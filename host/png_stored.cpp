// Pictures as PNGs without libpng: the rows go into the zlib stream as
// stored (uncompressed) blocks, which every PNG reader takes. The pixels are
// those of the libpng writer; the files are larger.
#include <algorithm>
#include <cstddef>

#include "host/png.h"
#include "pc/crc32.h"
#include "pc/image.h"

namespace host {
namespace {

uint32_t crc32(const std::string& data, size_t from) {
    return crc32_of(reinterpret_cast<const uint8_t*>(data.data()) + from, data.size() - from);
}

uint32_t adler32(const std::string& data) {
    uint32_t a = 1, b = 0;
    for (char c : data) {
        a = (a + static_cast<uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    put32(out, crc32(out, start));
}

// The PNG of a picture of w x h pixels whose rows (row_bytes each) row_at
// gives, each row after its filter byte 0.
template <class RowAt>
std::string encode(int w, int h, int depth, int colour, size_t row_bytes, RowAt row_at) {
    std::string rows;
    for (int y = 0; y < h; ++y) {
        rows += '\0';
        rows.append(reinterpret_cast<const char*>(row_at(y)), row_bytes);
    }
    std::string zlib{'\x78', '\x01'};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(rows.size() - at, 65535);
        const bool last = at + n == rows.size();
        zlib += static_cast<char>(last ? 1 : 0);
        zlib += static_cast<char>(n & 0xFF);
        zlib += static_cast<char>(n >> 8);
        zlib += static_cast<char>(~n & 0xFF);
        zlib += static_cast<char>((~n >> 8) & 0xFF);
        zlib.append(rows, at, n);
        at += n;
    } while (at < rows.size());
    put32(zlib, adler32(rows));

    std::string header;
    put32(header, static_cast<uint32_t>(w));
    put32(header, static_cast<uint32_t>(h));
    header += static_cast<char>(depth);
    header += static_cast<char>(colour);
    header.append(3, '\0');  // deflate, adaptive filters, no interlace
    std::string file = "\x89PNG\r\n\x1A\n";
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", zlib);
    put_chunk(file, "IEND", "");
    return file;
}

}  // namespace

std::string stored_png_of_image(const uint8_t* image) {
    return encode(IMAGE_WIDTH, IMAGE_HEIGHT, 1, 0, IMAGE_WIDTH / 8,
                  [image](int y) { return image + image_row_offset(y); });
}

std::string stored_png_of_rgb(int w, int h, const uint8_t* rgb) {
    const size_t row = static_cast<size_t>(w) * 3;
    return encode(w, h, 8, 2, row, [rgb, row](int y) { return rgb + static_cast<size_t>(y) * row; });
}

}  // namespace host
