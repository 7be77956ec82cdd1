// How to play made plain lines for the game's own screen, and the pages
// drawn of them: what F1 shows over the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/help_pages.h"
#include "app/screen_log.h"
#include "pc/image.h"
#include "pc/keys.h"
#include "support/game_run.h"

namespace {

using strings = std::vector<std::string>;

// In a table row the first cell is followed by a colon and the later ones are joined by
// semicolons, so a row of three cells still makes one line.
TEST(HelpPages, MarkdownBecomesTheLinesAPersonReads) {
    // clang-format off
    const struct {
        const char* what;
        const char* markdown;
        // The list item is folded at the screen's 80 columns: up to "thirteen" it has 73
        // characters, and " fourteen" would make 82.
        strings lines;
    } cases[] = {
        {"a heading, its marks gone", "## The day\n", {"The day"}},
        {"emphasis, code and a link as their words",
         "**Wait**: see *Message pauses* and `-w`, [the manual](kavotia.6).\n",
         {"Wait: see Message pauses and -w, the manual."}},
        {"a table's rows as their cells, the line under the headings dropped",
         "| Key | What it does |\n|---|---|\n| Enter | start the campaign |\n| F2 | say it | again |\n",
         {"Key: What it does", "Enter: start the campaign", "F2: say it; again"}},
        {"a code block as it is", "```\n  build/kavotia -d3 *x*\n```\n", {"  build/kavotia -d3 *x*"}},
        {"a long list item folded at a blank, under its words",
         "- one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen\n",
         {"- one two three four five six seven eight nine ten eleven twelve thirteen", "  fourteen fifteen"}},
        {"no blank lines at the end", "Text.\n\n\n", {"Text."}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(app::help_lines(c.markdown), c.lines);
    }
}

TEST(HelpPages, EveryLineOfTheInstalledHelpFitsTheScreen) {
    const strings lines = app::help_lines(read_file(SOURCE_DIR "/docs/how-to-play.md"));
    // More lines than a page holds, so the help really has to scroll. It also stops an empty text
    // from passing the loop below without a single check.
    ASSERT_GT(lines.size(), static_cast<size_t>(app::HELP_PAGE_ROWS));
    for (const std::string& line : lines) {
        size_t cells = 0;
        // Counts characters, not bytes: the later bytes of a UTF-8 sequence have 10 as their top
        // bits and are passed over, so the two bytes C3 97 count as one cell.
        for (const char c : line) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_LE(cells, 80u) << line;
    }
}

TEST(HelpPages, APageShowsItsLinesAndTheKeysAndScrollsWithinThem) {
    // The literals below are split after the hex escapes because C++ would otherwise read a digit
    // that follows, such as the 3, as part of the escape.
    strings lines;
    // A division sign the font has, a times sign it lacks, a sign of no kind.
    for (int i = 1; i <= 60; ++i)
        lines.push_back("Line " + std::to_string(i) +
                        " 6\xC3\xB7"
                        "3 3\xC3\x97"
                        "5 \xE2\x98\x83");
    std::vector<uint8_t> image(IMAGE_BYTES);
    app::draw_help_page(lines, 24, image.data());
    const std::string text = app::screen_text(image.data());
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "Line 25 6\xC3\xB7"
              "3 3x5 ?");
    EXPECT_NE(text.find("Line 48 "), std::string::npos);
    EXPECT_EQ(text.find("Line 49 "), std::string::npos);
    // The last row in reverse video: its cells are none of the font's glyphs.
    EXPECT_NE(text.find("#####"), std::string::npos) << text;
    // clang-format off
    const struct { int first; uint16_t key; int want; } moves[] = {
        {0, key_value(SCAN_DOWN, 0), 1},     {0, key_value(SCAN_UP, 0), 0},
        {0, key_value(SCAN_PGDN, 0), 23},    {0, key_value(SCAN_SPACE, ' '), 23},
        {30, key_value(SCAN_PGDN, 0), 36},   {30, key_value(SCAN_PGUP, 0), 7},
        {30, key_value(SCAN_HOME, 0), 0},    {0, key_value(SCAN_END, 0), 36},
        {36, key_value(SCAN_DOWN, 0), 36},   {5, key_value(SCAN_ENTER, 13), 5},
    };
    // clang-format on
    for (const auto& m : moves) EXPECT_EQ(app::help_scrolled(m.first, m.key, 60), m.want) << m.first << " " << m.key;
    // The first line shown is at most the count less 24: 60 lines give 36, so Page Down from 30
    // stops there instead of at 53. Ten lines would give -14, which is held at 0. A page moves by
    // 23, keeping one line of the old page in view.
    EXPECT_EQ(app::help_scrolled(0, key_value(SCAN_END, 0), 10), 0);
}

}  // namespace
