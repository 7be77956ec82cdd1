// The image as a one-bit PNG without libpng: the rows go into the zlib
// stream as stored (uncompressed) blocks, which every PNG reader takes. The
// pixels are the same as those of the libpng writer; the file is larger.
#include <cstddef>

#include "host/png.h"

namespace host {
namespace {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> stored_png(const uint8_t* image) {
    // Each row: filter type 0, then the scanline, which in the CGA layout
    // already is a row of one-bit pixels.
    std::vector<uint8_t> rows;
    for (int y = 0; y < 200; ++y) {
        const uint8_t* line = image + (y & 1) * 0x2000 + (y >> 1) * 80;
        rows.push_back(0);
        rows.insert(rows.end(), line, line + 80);
    }
    // All 16200 bytes fit one stored block, which is also the last.
    const size_t n = rows.size();
    std::vector<uint8_t> zlib{0x78, 0x01, 1, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                              static_cast<uint8_t>(~n), static_cast<uint8_t>(~n >> 8)};
    zlib.insert(zlib.end(), rows.begin(), rows.end());
    put32(zlib, adler32(rows));

    std::vector<uint8_t> header;
    put32(header, 640);
    put32(header, 200);
    header.insert(header.end(), {1, 0, 0, 0, 0});  // one-bit grey, no interlace
    std::vector<uint8_t> file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", zlib);
    put_chunk(file, "IEND", {});

    return file;
}

}  // namespace host
