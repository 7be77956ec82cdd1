// Compressing bytes as a zlib stream: deflate's matches over the last
// 32 KB and each block's own Huffman codes, as every PNG's pixels are
// kept. Written here, not taken from zlib, so that the web build makes the
// same PNGs as the native one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The bytes as a zlib stream: its two-byte header, deflate blocks, and
// the Adler-32 of the bytes.
std::string zlib_compressed(std::string_view bytes);

// The lengths of the Huffman code a block gives symbols used as often as
// freq says (0: not used; at most 288 symbols), none over max_bits.
std::vector<uint8_t> huffman_lengths(const std::vector<uint32_t>& freq, int max_bits);

// The Adler-32 of the bytes, carried on from the value of those before.
uint32_t adler32_of(std::string_view bytes, uint32_t adler = 1);

}  // namespace host
