// The character generator and reading cells back as characters.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pc/font.h"

namespace {

bool readable(int code) {
    return (code >= 32 && code <= 126) || (code >= 128 && code <= 175) || (code >= 224 && code <= 254);
}

std::string glyph_bits(int code) { return std::string(reinterpret_cast<const char*>(FONT_8X8[code]), 8); }

TEST(Font, PrintableAsciiGlyphsAreDistinctAndSpaceIsBlank) {
    std::set<std::string> seen;
    for (int code = 32; code <= 126; ++code) EXPECT_TRUE(seen.insert(glyph_bits(code)).second) << code;
    EXPECT_EQ(glyph_bits(32), std::string(8, '\0'));
    for (int code = 33; code <= 126; ++code) EXPECT_NE(glyph_bits(code), std::string(8, '\0')) << code;
}

// Every code the screen log reads must read back as itself.
TEST(Font, GlyphsThatTheScreenLogReadsAreDistinct) {
    std::set<std::string> seen;
    for (int code = 0; code < 256; ++code) {
        if (readable(code)) {
            EXPECT_TRUE(seen.insert(glyph_bits(code)).second) << code;
        }
    }
}

// Spot checks that the upper half is in code page 437's order.
TEST(Font, BlockGlyphsSitWhereCodePage437HasThem) {
    struct block {
        int code;
        uint8_t rows[8];
    };
    const block blocks[] = {
        {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // █
        {220, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},  // ▄
        {221, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // ▌
        {222, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // ▐
        {223, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // ▀
    };
    for (const auto& b : blocks) EXPECT_EQ(std::memcmp(FONT_8X8[b.code], b.rows, 8), 0) << b.code;
    // ─ and │ are one straight line across and down the cell.
    int across = 0;
    for (int r = 0; r < 8; ++r) across += FONT_8X8[196][r] == 0xFF;
    EXPECT_GE(across, 1);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(FONT_8X8[179][r], FONT_8X8[179][0]) << r;
    EXPECT_NE(FONT_8X8[179][0], 0);
    // ╔ is not ┌: the double line needs two strokes.
    EXPECT_NE(glyph_bits(201), glyph_bits(218));
}

TEST(MatchGlyph, FindsEveryReadableCode) {
    for (int code = 0; code < 256; ++code) {
        if (readable(code)) {
            EXPECT_EQ(match_glyph(FONT_8X8[code]), code) << code;
        }
    }
}

TEST(MatchGlyph, CellsOutsideTheReadableGlyphs) {
    // A blank cell reads as the space, the lowest of the blank glyphs (0, 32
    // and 255 are all blank; 0 and 255 are outside the readable codes).
    EXPECT_EQ(match_glyph(FONT_8X8[0]), 32);
    EXPECT_EQ(match_glyph(FONT_8X8[255]), 32);
    // Box drawing, blocks and the symbols of 1..31 read as nothing.
    for (int code : {1, 2, 16, 30, 127, 176, 178, 179, 196, 201, 205, 219, 223})
        EXPECT_EQ(match_glyph(FONT_8X8[code]), -1) << code;
    // Nor does graphics that is no glyph, or a glyph one pixel off.
    const uint8_t stripes[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    EXPECT_EQ(match_glyph(stripes), -1);
    uint8_t almost_a[8];
    std::memcpy(almost_a, FONT_8X8['A'], 8);
    almost_a[7] ^= 0x01;
    EXPECT_EQ(match_glyph(almost_a), -1);
}

TEST(Cp437, StandardMapping) {
    const std::pair<int, char32_t> cases[] = {
        {0x01, U'\u263A'}, {0x0F, U'\u263C'}, {0x10, U'\u25BA'}, {0x1F, U'\u25BC'}, {0x20, U' '},
        {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'},
        {0xA9, U'\u2310'}, {0xAF, U'\u00BB'}, {0xB0, U'\u2591'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
        {0xDB, U'\u2588'}, {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xEE, U'\u03B5'},
        {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& [code, unicode] : cases) EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(code)), unicode) << code;
    // No two codes share a character (a slip in the table shows up here).
    std::set<char32_t> seen;
    for (int code = 1; code < 256; ++code)
        EXPECT_TRUE(seen.insert(cp437_to_unicode(static_cast<uint8_t>(code))).second) << code;
}

TEST(Utf8, EncodesEachLength) {
    const std::pair<char32_t, std::string> cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xDF, "\xC3\x9F"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x2554, "\xE2\x95\x94"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F5F3, "\xF0\x9F\x97\xB3"},
        {0x110000, "\xEF\xBF\xBD"},  // not a code point: the replacement character
    };
    for (const auto& [cp, utf8] : cases) {
        std::string out = "x";
        append_utf8(cp, out);
        EXPECT_EQ(out, "x" + utf8) << static_cast<unsigned>(cp);
    }
}

}  // namespace
