// The key-script notation, both ways.
#include <gtest/gtest.h>

#include "app/key_script.h"

namespace {

using app::format_key;
using app::parse_key_script;

// Checks the key-script parser and the formatter against 16-bit key values, with the scan code in
// the high byte and the character in the low byte. The parser is tried on scripts it accepts, on
// scripts it refuses, and on the line breaks that its flag lets through. The last test feeds the
// formatter's text back to the parser, so a change to the notation on one side has to be matched
// on the other.
uint16_t k(int scan, int ch) { return static_cast<uint16_t>(scan << 8 | ch); }

TEST(KeyScript, CharactersAndNamesGiveThePcKeyValues) {
    // clang-format off
    struct Case {
        const char* script;
        std::vector<uint16_t> keys;
    } cases[] = {
        {"a", {k(30, 'a')}},
        {"A1!", {k(30, 'A'), k(2, '1'), k(2, '!')}},
        {" ", {k(57, ' ')}},
        {"~`|\\?/", {k(41, '~'), k(41, '`'), k(43, '|'), k(43, '\\'), k(53, '?'), k(53, '/')}},
        {"<Enter><C-Enter><Esc><BS><Tab><Space>",
         {k(28, 13), k(28, 10), k(1, 27), k(14, 8), k(15, 9), k(57, 32)}},
        {"<Up><Down><Left><Right>", {k(72, 0), k(80, 0), k(75, 0), k(77, 0)}},
        {"<Home><End><PgUp><PgDn><Ins><Del>", {k(71, 0), k(79, 0), k(73, 0), k(81, 0), k(82, 0), k(83, 0)}},
        {"<F1><F10>", {k(59, 0), k(68, 0)}},
        {"<lt>>", {k(51, '<'), k(52, '>')}},
        {"<x1C0D><x0><xFFFF>", {0x1C0D, 0, 0xFFFF}},
        {"<enter><ESC>", {k(28, 13), k(1, 27)}},
        {"", {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<uint16_t> keys;
        std::string error;
        ASSERT_TRUE(parse_key_script(c.script, false, keys, error)) << c.script << ": " << error;
        EXPECT_EQ(keys, c.keys) << c.script;
    }
}

TEST(KeyScript, MalformedScriptsAreRefused) {
    // Several of these sit just past a limit: five hex digits where <xFFFF> is accepted, and F11
    // where F10 is a key. The line break in "a\nb" is refused because the flag is false here.
    for (const char* bad : {"<Enter", "<>", "<Nope>", "<x12345>", "<xG1>", "a\nb", "\t", "\xC3\xA9", "<F11>"}) {
        std::vector<uint16_t> keys;
        std::string error;
        EXPECT_FALSE(parse_key_script(bad, false, keys, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(KeyScript, LineBreaksAreSkippedInAFileOnly) {
    std::vector<uint16_t> keys;
    std::string error;
    ASSERT_TRUE(parse_key_script("a\r\n<Enter>\nb\n", true, keys, error)) << error;
    EXPECT_EQ(keys, (std::vector<uint16_t>{k(30, 'a'), k(28, 13), k(48, 'b')}));
}

TEST(KeyScript, EveryKeyValueFormatsToAScriptThatReadsItBack) {
    // The counter is wider than the key on purpose: a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (unsigned v = 0; v <= 0xFFFF; ++v) {
        std::string text = format_key(static_cast<uint16_t>(v));
        std::vector<uint16_t> keys;
        std::string error;
        ASSERT_TRUE(parse_key_script(text, false, keys, error)) << text;
        ASSERT_EQ(keys, std::vector<uint16_t>{static_cast<uint16_t>(v)}) << text;
    }
    EXPECT_EQ(format_key(k(30, 'a')), "a");
    EXPECT_EQ(format_key(k(51, '<')), "<lt>");
    EXPECT_EQ(format_key(k(57, ' ')), "<Space>");
    EXPECT_EQ(format_key(k(28, 13)), "<Enter>");
    EXPECT_EQ(format_key(k(72, 0)), "<Up>");
    // Scan 72 with the character 0x38. Written as <Up> it would read back as 0x4800 and lose the
    // character, so it takes the hex form.
    EXPECT_EQ(format_key(0x4838), "<x4838>");  // the keypad's 8 with Num Lock
}

}  // namespace
