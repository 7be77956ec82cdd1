// The CRC-32 eight bytes at a step, through eight tables of remainders: the
// first the remainder of each byte value, each next one the remainder of a
// byte value followed by one more zero byte than the table before.
#include "pc/crc32.h"

#include <array>

namespace {

using crc_tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr crc_tables CRC_TABLES = [] {
    crc_tables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        t[0][n] = c;
    }
    for (size_t k = 1; k < t.size(); ++k)
        for (uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}();

// Four bytes as a number, the first in the lowest bits.
uint32_t low_first(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

uint32_t crc32_of(const uint8_t* data, size_t n, uint32_t crc) {
    const crc_tables& t = CRC_TABLES;
    crc = ~crc;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint32_t a = low_first(data + i) ^ crc, b = low_first(data + i + 4);
        crc = t[7][a & 0xFF] ^ t[6][a >> 8 & 0xFF] ^ t[5][a >> 16 & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
              t[2][b >> 8 & 0xFF] ^ t[1][b >> 16 & 0xFF] ^ t[0][b >> 24];
    }
    for (; i < n; ++i) crc = t[0][(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
