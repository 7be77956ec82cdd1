// The CRC-32 of zlib and PNG (the reflected polynomial 0xEDB88320, all
// bits set before and flipped after).
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of n bytes at data, carried on from the CRC of the bytes before
// them (0 for none), as zlib's crc32(crc, data, n) gives it.
uint32_t crc32_of(const uint8_t* data, size_t n, uint32_t crc = 0);
