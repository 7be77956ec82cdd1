// The terminal host: its key decoding and cell rendering as tables, and the
// game itself played in a tmux pane of 80x25, read back with capture-pane
// and held against the headless game's screen log for the same seed and
// keys; the terminal given back on every way out.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/image.h"
#include "support/clock_pace.h"
#include "support/game_run.h"
#include "support/process.h"
#include "support/silent_x_display.h"
#include "support/tmux_session.h"
#include "pc/font.h"
#include "host/terminal_cells.h"
#include "host/terminal_keys.h"

namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------- keys

std::vector<uint16_t> decode(const std::vector<std::string>& pieces, bool flush_at_end) {
    // One decoder takes all the pieces in turn, so a sequence cut between two of them is joined as
    // it would be between two reads of the terminal. The flush stands for the moment when nothing
    // more has come.
    host::key_decoder decoder;
    std::deque<uint16_t> keys;
    for (const std::string& p : pieces) decoder.feed(p, keys);
    if (flush_at_end) decoder.flush(keys);
    return {keys.begin(), keys.end()};
}

// The scan code goes in the high byte and the character in the low one: K(30, 'a') is 0x1E61. Keys
// without a character, such as the arrows, have 0 in the low byte: K(72, 0) is 0x4800.
constexpr uint16_t K(int scan, int ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// No case is flushed, so each of these inputs must give all its keys from feed alone. Every case
// starts with a new decoder, so nothing held back by one can leak into the next.
TEST(TerminalKeys, BytesBecomeThePcKeyValues) {
    // clang-format off
    struct Case {
        const char* what;
        std::string bytes;
        // An empty list would mean that the bytes give no key. Dropped input is instead tested
        // beside a real key, which shows that decoding goes on after it.
        std::vector<uint16_t> want;
    } cases[] = {
        {"letters and digits with their US scan codes", "aZ5", {K(30, 'a'), K(44, 'Z'), K(6, '5')}},
        {"symbols", "<?~ ", {K(51, '<'), K(53, '?'), K(41, '~'), K(57, ' ')}},
        {"Enter sends CR", "\r", {K(28, 13)}},
        {"Ctrl+J sends LF: Ctrl+Enter", "\n", {K(28, 10)}},
        {"Backspace as DEL", "\x7f", {K(14, 8)}},
        {"Backspace as BS (Ctrl+H)", "\x08", {K(14, 8)}},
        {"Tab", "\t", {K(15, 9)}},
        {"Ctrl with a letter", "\x01\x13\x11", {K(30, 1), K(31, 19), K(16, 17)}},
        {"Ctrl+backslash is a key, not a quit", "\x1c", {K(43, 28)}},
        {"arrows, normal mode", "\x1b[A\x1b[B\x1b[D\x1b[C", {K(72, 0), K(80, 0), K(75, 0), K(77, 0)}},
        {"arrows, application mode", "\x1bOA\x1bOB\x1bOD\x1bOC", {K(72, 0), K(80, 0), K(75, 0), K(77, 0)}},
        {"arrows with Ctrl or Shift stay arrows", "\x1b[1;5A\x1b[1;2B", {K(72, 0), K(80, 0)}},
        {"Home and End, three ways", "\x1b[H\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         {K(71, 0), K(79, 0), K(71, 0), K(79, 0), K(71, 0), K(79, 0)}},
        {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {K(82, 0), K(83, 0), K(73, 0), K(81, 0)}},
        {"F1..F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {K(59, 0), K(60, 0), K(61, 0), K(62, 0)}},
        {"F5..F12 as CSI ~", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
         {K(63, 0), K(64, 0), K(68, 0), K(133, 0), K(134, 0)}},
        {"F1 as VT220 and the Linux console", "\x1b[11~\x1b[[A\x1b[[E", {K(59, 0), K(59, 0), K(63, 0)}},
        {"Shift, Ctrl and Alt with F-keys", "\x1b[1;2P\x1b[15;5~\x1b[21;3~",
         {K(84, 0), K(98, 0), K(113, 0)}},
        {"the keypad in application mode: digits with the keypad's scan codes",
         "\x1bOx\x1bOr\x1bOt\x1bOv\x1bOp\x1bOM",
         {K(72, '8'), K(80, '2'), K(75, '4'), K(77, '6'), K(82, '0'), K(28, 13)}},
        {"Shift+Tab", "\x1b[Z", {K(15, 0)}},
        {"a sequence of no key is dropped whole", "\x1b[200~x\x1b[?1;2cy", {K(45, 'x'), K(21, 'y')}},
        {"Esc before a letter is Esc, then the letter", "\x1bq", {K(1, 27), K(16, 'q')}},
        {"Esc twice", "\x1b\x1b[A", {K(1, 27), K(72, 0)}},
        {"code page 437 letters typed in UTF-8", "\xc3\xa9\xc3\x87", {0x0082, 0x0080}},
        {"a character the PC has not is dropped", "\xe2\x82\xac!", {K(2, '!')}},
        {"a stray byte is dropped", "\xff" "a", {K(30, 'a')}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(decode({c.bytes}, false), c.want) << c.what;
}

// Esc is a key and also the first byte of the sequences for other keys, so the decoder can't name
// it until more bytes come or the caller flushes. The cases set the same bytes with and without
// that flush against each other.
TEST(TerminalKeys, EscWaitsForTheRestOfASequenceUntilFlushed) {
    struct Case {
        const char* what;
        // Each piece is one call of feed, so where the bytes are cut is part of the case.
        std::vector<std::string> pieces;
        bool flush;
        std::vector<uint16_t> want;
    } cases[] = {
        {"a lone Esc is held back", {"\x1b"}, false, {}},
        {"and is the Esc key once nothing follows", {"\x1b"}, true, {K(1, 27)}},
        {"an arrow cut in two reads", {"\x1b", "[", "A"}, false, {K(72, 0)}},
        {"a modified arrow cut in two", {"\x1b[1;", "5A"}, false, {K(72, 0)}},
        {"Esc and [ typed quickly", {"\x1b["}, true, {K(1, 27), K(26, '[')}},
        {"a sequence cut off for good is dropped", {"\x1b[1;5"}, true, {}},
        {"UTF-8 cut in two", {"\xc3", "\xa9"}, false, {0x0082}},
        {"keys before the held Esc are not held", {"ab\x1b"}, false, {K(30, 'a'), K(48, 'b')}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.pieces, c.flush), c.want) << c.what;
    host::key_decoder d;
    std::deque<uint16_t> keys;
    // The pending state is looked at on a decoder kept over several calls, as a caller would use
    // it to decide whether a flush is due.
    d.feed("\x1b", keys);
    EXPECT_TRUE(d.escape_pending());
    d.flush(keys);
    EXPECT_FALSE(d.escape_pending());
    // Line noise after CSI is not held back for ever.
    d.feed("\x1b[" + std::string(40, '1'), keys);
    // No flush comes between: after 40 digits without a final byte the decoder must have given the
    // sequence up by itself, or a caller waiting on escape_pending would wait without end.
    EXPECT_FALSE(d.escape_pending());
}

// ---------------------------------------------------------------- cells

struct image_buffer {
    // Two banks of 8192 bytes. Even pixel rows lie in the first and odd ones in the second, and
    // the 100 rows of 80 bytes in each use only its first 8000 bytes.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(16384, 0);
    // Writes a glyph's eight bytes where cell_rows is to find them again. Neighbouring pixel rows
    // are in different banks, so each row's offset is worked out anew and the cell is never one
    // run of bytes.
    void put_cell(int col, int row, const uint8_t rows[8]) {
        for (int i = 0; i < 8; ++i) {
            int y = row * 8 + i;
            bytes[image_row_offset(y) + col] = rows[i];
        }
    }
};

std::array<uint8_t, 8> inverse(const uint8_t rows[8]) {
    std::array<uint8_t, 8> out{};
    // The complement is taken as an int, so the cast is needed to cut it back to the eight pixels:
    // 0xF0 gives 0x0F.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(~rows[i]);
    return out;
}

// Works on the glyph table alone, without a terminal. A cell that matches a font glyph, plain or
// inverted, must give that character; another pattern is reduced to its four quarters of 4 by 4
// pixels, each lit from 8 of its 16 pixels on.
TEST(TerminalCells, CellsShowGlyphsInverseGlyphsOrQuadrants) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const host::glyph_table table(true);
    const uint8_t blank[8] = {};
    const uint8_t full[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t top_left_8[8] = {0xF0, 0xF0, 0x00, 0x00, 0, 0, 0, 0};  // 8 of 16: lit
    const uint8_t top_left_7[8] = {0xF0, 0x70, 0x00, 0x00, 0, 0, 0, 0};  // 7 of 16: dark
    const uint8_t right_half[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F};
    const uint8_t diagonal[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    // The lower left quarter has 1 + 2 = 3 stray pixels, from 0x1F and 0x3F. That is fewer than 8,
    // so it counts as dark and only the lower right quarter is shown.
    const uint8_t bottom_right[8] = {0, 0, 0, 0, 0x0F, 0x1F, 0x3F, 0x0F};
    // The inverted glyphs need names of their own, because the cases keep bare pointers to the
    // rows and a temporary array would be gone before the loop reads it.
    auto a_inverse = inverse(FONT_8X8['A']);
    auto e_inverse = inverse(FONT_8X8[130]);
    struct Case {
        const char* what;
        const uint8_t* rows;
        host::cell_look want;
    } cases[] = {
        {"a blank cell", blank, {U' ', false}},
        {"a letter", FONT_8X8['A'], {U'A', false}},
        {"a code page 437 letter", FONT_8X8[130], {U'\u00e9', false}},
        {"the inverse of a letter: reverse video", a_inverse.data(), {U'A', true}},
        {"the inverse of an accented letter", e_inverse.data(), {U'\u00e9', true}},
        {"a box-drawing glyph the screen log does not read", FONT_8X8[0xC4], {U'\u2500', false}},
        {"a shade", FONT_8X8[0xB1], {U'\u2592', false}},
        {"all lit: the full block, not a reversed blank", full, {U'\u2588', false}},
        {"a quarter with half its pixels lit", top_left_8, {U'\u2598', false}},
        {"a quarter with fewer than half", top_left_7, {U' ', false}},
        {"the right half", right_half, {U'\u2590', false}},
        {"two opposite quarters", diagonal, {U'\u259A', false}},
        {"the bottom right quarter", bottom_right, {U'\u2597', false}},
    };
    for (const Case& c : cases) EXPECT_EQ(table.look(c.rows), c.want) << c.what;

    // Where two codes share a glyph, the terminal shows what the screen log
    // reads: the lowest code of its ranges.
    for (int code = 32; code < 127; ++code) {
        // match_glyph gives the code that the screen log would read for this glyph. It can differ
        // from the code the glyph was taken from, so the look is held against read_as and not
        // against code.
        const int read_as = match_glyph(FONT_8X8[code]);
        EXPECT_EQ(table.look(FONT_8X8[code]).ch, cp437_to_unicode(static_cast<uint8_t>(read_as))) << code;
    }

    // Without UTF-8 the terminal gets ASCII only.
    const host::glyph_table ascii(false);
    EXPECT_EQ(ascii.look(FONT_8X8['A']), (host::cell_look{U'A', false}));
    EXPECT_EQ(ascii.look(a_inverse.data()), (host::cell_look{U'A', true}));
    // For these two only the range is fixed, not the character: an accented letter and a quadrant
    // pattern have no exact ASCII form.
    EXPECT_LT(ascii.look(FONT_8X8[130]).ch, 128u);
    EXPECT_LT(ascii.look(diagonal).ch, 128u);
    // A picture's cells, quarter by quarter lit, as a small set of plain
    // characters that draw it as one hand would.
    struct Quarters {
        // The bits are added up: 6 is top right and bottom left, which is drawn as a slash, and 9
        // is the other diagonal, a backslash.
        int lit;  // top left 1, top right 2, bottom left 4, bottom right 8
        char32_t want;
    } quarters[] = {{0, U' '}, {1, U'\''}, {2, U'\''}, {3, U'"'}, {4, U'.'},  {8, U'.'},  {5, U'|'},  {10, U'|'},
                    {6, U'/'}, {9, U'\\'}, {12, U'_'}, {7, U'#'}, {11, U'#'}, {13, U'#'}, {14, U'#'}, {15, U'#'}};
    for (const Quarters& q : quarters) {
        uint8_t cell[8];
        for (int r = 0; r < 8; ++r) {
            const int half = r < 4 ? 0 : 2;
            // The upper four rows take bits 1 and 2 of lit, the lower four bits 4 and 8 shifted
            // down by two. With lit 6 the upper rows become 0x0F, and the lower ones, from 6 >> 2
            // = 1, become 0xF0.
            cell[r] = static_cast<uint8_t>(((q.lit >> half) & 1 ? 0xF0 : 0) | ((q.lit >> half) & 2 ? 0x0F : 0));
        }
        // Not a glyph of the font: a quadrant pattern.
        const host::cell_look got = ascii.look(cell);
        // A quarter pattern may also be a glyph of the font, or the inverse of one, and the table
        // may then rightly show that character. Such a pattern is passed over; the others must
        // give the wanted character.
        if (got.reverse || (got.ch != q.want && match_glyph(cell) >= 0)) continue;
        EXPECT_EQ(got.ch, q.want) << "quarters " << q.lit;
    }
}

// Uses the last cell of the screen, where a wrong offset runs past the shown bytes, and a cell at
// the left edge. Beyond the round trip through put_cell and cell_rows, two bytes are looked up at
// fixed addresses, so that an error shared by both would not cancel out.
TEST(TerminalCells, CellRowsFollowTheTwoBanks) {
    image_buffer image;
    const uint8_t rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    image.put_cell(79, 24, rows);
    image.put_cell(0, 1, FONT_8X8['Q']);
    uint8_t got[8];
    cell_rows(image.bytes.data(), 79, 24, got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 8), std::vector<uint8_t>(rows, rows + 8));
    EXPECT_EQ(image.bytes[0x3F3F], 8);  // pixel row 199 ends bank 1's shown part
    EXPECT_EQ(image.bytes[0x1F40 - 1], 7);
    cell_rows(image.bytes.data(), 0, 1, got);
    EXPECT_EQ(std::memcmp(got, FONT_8X8['Q'], 8), 0);
}

// Decodes UTF-8 into one element a character, so that an index into the result is a screen column.
// The bytes are not checked for validity.
std::u32string to_u32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The lead byte keeps its low 5, 4 or 3 bits for a length of 2, 3 or 4. For the bytes C3
        // A9 that is 3, and 3 << 6 | 0x29 gives 0xE9.
        char32_t cp = length == 1 ? c : c & (0x7F >> length);
        // The bound on i + k keeps a character cut off at the end of the text from reading past
        // it.
        for (int k = 1; k < length && i + k < s.size(); ++k) cp = cp << 6 | (s[i + k] & 0x3F);
        out += cp;
        i += static_cast<size_t>(length);
    }
    return out;
}

std::vector<std::u32string> rows_of(const std::string& text) {
    std::vector<std::u32string> rows;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) rows.push_back(to_u32(line));
    // Always 25 rows, filled up with empty ones or cut, so differences can index them without a
    // check.
    rows.resize(25);
    return rows;
}

// The cells where the pane differs from the screen log's screen, leaving
// out the log's "#" cells (graphics); "" when none.
std::string differences(const std::string& log_screen, const std::string& pane) {
    const auto want = rows_of(log_screen), got = rows_of(pane);
    std::string out;
    int count = 0;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            // A row that ends before column 80 is read as blanks from there on, in both texts, so
            // trailing blanks make no difference.
            char32_t w = col < static_cast<int>(want[row].size()) ? want[row][col] : U' ';
            char32_t g = col < static_cast<int>(got[row].size()) ? got[row][col] : U' ';
            // Only a "#" in the log is passed over, as it stands for graphics that the log can't
            // name. A "#" in the pane where the log has another character still counts as a
            // difference.
            if (w == U'#' || w == g) continue;
            // Every difference is counted but only the first five are placed, which keeps the
            // message short when a whole screen is wrong.
            if (++count <= 5) out += "(" + std::to_string(col) + "," + std::to_string(row) + ") ";
        }
    if (count > 0) out = std::to_string(count) + " cells differ, first at " + out;
    return out;
}

// The headless game's screen at its last wait, with this seed and keys.
std::string headless_screen(int seed, const std::vector<std::string>& args, const std::string& keys) {
    // The seed and keys come first and the case's own arguments after them. The keys are all in
    // place before the game starts, so no timing enters into this run.
    std::vector<std::string> all{"--seed=" + std::to_string(seed), "--keys=" + keys};
    all.insert(all.end(), args.begin(), args.end());
    game_result r = run_game_binary(all);
    // Status 3 is what the headless game ends with when it wants a key and has none left, so its
    // last screen is the one that the pane should come to rest on. An EXPECT is used because an
    // ASSERT can't stand in a function that returns a value.
    EXPECT_EQ(r.status, 3) << "the headless game should wait for a key at the end of: " << keys << "\n" << r.err;
    return last_screen(r.screen_log);
}

// Plays the keys in the pane and waits until it shows the headless screen.
void expect_pane_shows(tmux_session& tmux, const std::string& want, const std::string& what,
                       std::chrono::milliseconds limit = 30s) {
    // Kept outside the lambda so that the failure message shows the last capture compared.
    std::string pane;
    bool same = wait_for(
        [&] {
            // The pane is read again and again, since the game draws in its own time and a single
            // capture could catch a half-drawn screen.
            pane = tmux.capture();
            return differences(want, pane).empty();
        },
        limit);
    EXPECT_TRUE(same) << what << ": " << differences(want, pane) << "\n--- headless:\n"
                      << want << "--- terminal:\n"
                      << pane;
}

// With seed 3 and two days, a person who rests on both days wins.
const std::string PERSON_WINS = "<Enter><Space><Enter><Right><Down><Enter>x<Right><Down><Enter>y";

// Each case plays the same seed, arguments and keys twice, first headless for the wanted screen
// and then in a new tmux session, so that the two differ only in the host.
TEST(TerminalHost, ThePaneShowsWhatTheHeadlessScreenLogReads) {
    // clang-format off
    struct Case {
        const char* what;
        int seed;
        std::vector<std::string> args;
        std::string keys;
    } cases[] = {
        {"the start screen and its picture", 5, {}, ""},
        {"the start screen with settings changed and a path typed", 5, {},
         "<Down><Space><Space><Down><Space>ab<BS>c<Enter><Up>"},
        {"the set-up screen", 7, {}, "<Enter><Down><Space><Down>"},
        {"a person's turn", 3, {"-w0"}, "<Enter><Space><Enter>"},
        {"a number asked for, the cursor at it", 3, {"-w0"}, "<Enter><Space><Enter><Down><Enter>2"},
        {"the survey's chart", 3, {"-w0", "-d2"}, "<Enter><Enter>"},
        {"the vote and the winner", 3, {"-w0", "-d2"}, "<Enter><Enter>x"},
        {"a person's win and the picture", 3, {"-w0", "-d2"}, PERSON_WINS},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made before the terminal game starts, with its keys in --keys, while the pane gets the
        // same keys typed.
        const std::string want = headless_screen(c.seed, c.args, c.keys);
        tmux_session tmux;
        std::vector<std::string> args{"--seed=" + std::to_string(c.seed)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        tmux.start(tmux.game_command(args));
        // Keys are sent only once the game is up. A failure here leaves the whole test, so the
        // cases after it are not run.
        ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
        tmux.send_script(c.keys);
        expect_pane_shows(tmux, want, c.what);
    }
}

// The game played through on the terminal, from its type-ahead alone: the
// frame log holds the headless game's lines, and the terminal's clock
// waits out every timed wait and pace before the next line.
TEST(TerminalHost, TheFrameLogHasTheHeadlessLinesAndEachWaitIsWaitedOut) {
    // The keys go in as type-ahead for both runs, so the speed of typing in the pane has no part
    // in the logs. Both must be given the same list, and only the log's own path is added
    // afterwards.
    const std::vector<std::string> args{"--seed=3", "-w0", "-d2", "--no-save", "--keys=" + PERSON_WINS + "z"};
    std::vector<std::string> headless = args;
    // A relative name, so the log lands in the folder that the headless run reports as its dir.
    headless.push_back("--frame-log=headless.frames");
    const game_result h = run_game_binary(headless);
    ASSERT_EQ(h.status, 0) << h.err;
    tmux_session tmux;
    const std::string frames = tmux.dir() + "/terminal.frames";
    std::vector<std::string> played = args;
    played.push_back("--frame-log=" + frames);
    tmux.start(tmux.game_command(played));
    // The game is the session's only program, so the session's end is the game's end.
    ASSERT_TRUE(wait_for([&] { return tmux.tmux({"has-session", "-t", "main"}).status != 0; }, 60s)) << tmux.capture();
    // The function returns a text that names the fault, and an empty one means that the two logs
    // agree.
    EXPECT_EQ(real_frame_log_fault(read_file(frames), read_file(h.dir + "/headless.frames")), "");
}

TEST(TerminalHost, AGameRecordedOnTheTerminalReplaysHeadless) {
    // No --seed: the seed comes from the clock (the time of day, as on the
    // PC) and goes into the recording. These keys end the game with status
    // 0 whichever of the 256 seeds it gets.
    tmux_session tmux;
    const std::string record = tmux.dir() + "/game.rec", report = tmux.dir() + "/report.json";
    tmux.start(tmux.game_command({"-w0", "-d2", "--record=" + record, "--report=" + report}));
    ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
    // The same moves as in PERSON_WINS, with one more key at the end to pass a last wait.
    tmux.send_script("<Enter><Space><Enter><Right><Down><Enter>x<Right><Down><Enter>yz");
    ASSERT_TRUE(wait_for([&] { return tmux.tmux({"has-session", "-t", "main"}).status != 0; }, 60s)) << tmux.capture();
    const std::string played = read_file(report);
    // Checked before the replay, since two runs that failed in the same way would also give equal
    // reports.
    ASSERT_NE(played.find("\"exit_status\": 0"), std::string::npos) << played;
    game_result replayed = run_game_binary({"--replay=" + record});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    // The reports are compared as whole texts, so every value in them must come out the same, not
    // just the exit status.
    EXPECT_EQ(replayed.report, played);
}

// Asks tmux for the cursor's flag and place, which a capture of the text doesn't show, and follows
// it from hidden to shown and back to hidden.
TEST(TerminalHost, TheCursorShowsWhereTheGameShowsIt) {
    tmux_session tmux;
    tmux.start(tmux.game_command({"--seed=5"}));
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; }));
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "0") << "the game hides the cursor";
    // The path question shows it just after what is typed: "File: " ends
    // at column 35 of row 22.
    tmux.send_script("<Down><Down><Space>ab");
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("File: ab") != std::string::npos; }));
    // Typing starts at column 36, the two letters fill 36 and 37, and the cursor stands at 38.
    // Text and cursor may reach the pane at different moments, so this is waited for too.
    EXPECT_TRUE(wait_for([&] { return tmux.format("#{cursor_flag} #{cursor_x} #{cursor_y}") == "1 38 22"; }))
        << tmux.format("#{cursor_flag} #{cursor_x} #{cursor_y}");
    tmux.send_script("<Enter>");
    EXPECT_TRUE(wait_for([&] { return tmux.format("#{cursor_flag}") == "0"; }));
}

// The 80x25 screen at (left, top) of a larger pane.
std::string pane_part(const std::string& pane, int left, int top) {
    std::stringstream in(pane);
    std::string line, out;
    for (int row = 0; std::getline(in, line); ++row) {
        if (row < top || row >= top + 25) continue;
        std::u32string cells = to_u32(line);
        // A row with nothing so far to the right becomes empty instead of throwing from substr.
        // Cells beyond the 80th column are not cut off, and differences doesn't look at them.
        cells = cells.size() > static_cast<size_t>(left) ? cells.substr(static_cast<size_t>(left)) : U"";
        for (char32_t c : cells) append_utf8(c, out);
        out += '\n';
    }
    return out;
}

TEST(TerminalHost, WithoutUtf8TheTitlePictureIsDrawnInPlainCharacters) {
    tmux_session tmux;
    // LC_ALL is set as well as LANG because it overrides the other locale variables, so the game
    // surely sees the C locale whatever the test's own environment holds.
    std::string script = "#!/bin/sh\ncd " + shell_quoted(data_dir()) + " || exit 99\nexec env LANG=C LC_ALL=C " +
                         shell_quoted(KAVOTIA_BIN) + " --display=terminal --seed=5 --no-save\n";
    write_file(tmux.dir() + "/ascii.sh", script);
    tmux.start("sh " + shell_quoted(tmux.dir() + "/ascii.sh"));
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; })) << tmux.capture();
    const std::string pane = tmux.capture();
    // The picture's rows, above the settings: nothing but the plain set.
    std::stringstream in(pane);
    std::string line;
    int hashes = 0;
    // The settings below these 19 rows hold ordinary letters, which the plain set would refuse.
    for (int row = 0; row < 19 && std::getline(in, line); ++row)
        for (char c : line) {
            EXPECT_NE(std::string(" '\".|/\\_#").find(c), std::string::npos) << "row " << row << ": " << line;
            hashes += c == '#';
        }
    // An empty picture would pass the check of its characters, so a fair number of filled cells is
    // asked for as well.
    EXPECT_GT(hashes, 20) << pane;
}

TEST(TerminalHost, ASmallTerminalSaysSoAndTheGameGoesOnWhenResized) {
    const std::string untouched = headless_screen(5, {}, "");
    const std::string want = headless_screen(5, {}, "<Down><Space>");
    tmux_session tmux;
    tmux.start(tmux.game_command({"--seed=5"}), 60, 20);
    ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("needs a terminal of 80x24") != std::string::npos; }))
        << tmux.capture();
    EXPECT_NE(tmux.capture().find("this one is 60x20"), std::string::npos) << tmux.capture();
    EXPECT_NE(tmux.capture().find("or press Ctrl+C to leave."), std::string::npos) << tmux.capture();
    // Keys typed behind the message are not for the hidden game.
    tmux.send_script("<Down><Space><Enter>");
    ASSERT_TRUE(tmux.wait_for_input_read()) << "the game did not read the keys typed";
    tmux.resize(80, 25);
    expect_pane_shows(tmux, untouched, "after the resize, untouched by the keys typed before");
    tmux.send_script("<Down><Space>");
    expect_pane_shows(tmux, want, "keys once it is seen");
    tmux.resize(79, 25);
    EXPECT_TRUE(wait_for([&] { return tmux.capture().find("this one is 79x25") != std::string::npos; }))
        << tmux.capture();
    tmux.resize(100, 31);  // larger: the screen in the middle
    std::string part;
    EXPECT_TRUE(wait_for([&] {
        part = pane_part(tmux.capture(), 10, 3);
        return differences(want, part).empty();
    })) << differences(want, part)
        << "\n"
        << tmux.capture();
}

// A shell in the pane, with job control, that runs the game and then notes
// its exit status and the terminal's modes in the session's folder.
void start_game_in_shell(tmux_session& tmux, const std::vector<std::string>& args) {
    // An interactive shell has job control, which the test that suspends and resumes the game
    // needs, and it stays in the pane after the game, so the restored screen can be looked at.
    tmux.start("env LANG=C.UTF-8 PS1='$ ' /bin/sh -i");
    const std::string d = shell_quoted(tmux.dir());
    // The order matters: the modes are noted before the game can change them, the status is taken
    // straight after it, and the done file is written last. Whoever has seen done can therefore
    // read the other files.
    tmux.type("stty -a > " + d + "/stty-before; " + tmux.game_command(args) + "; echo $? > " + d +
              "/status; stty -a > " + d + "/stty; echo done > " + d + "/done");
    tmux.send("Enter");
}

// Splits stty's report into its settings without the semicolons, so that two reports can be
// compared whatever their spacing and line breaks.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    std::stringstream in(text);
    while (in >> w) {
        while (!w.empty() && w.back() == ';') w.pop_back();
        out.push_back(w);
    }
    return out;
}

// Compares whole words, because a search for "echo" in the text would also find "-echo", which
// means the opposite.
bool has_word(const std::string& text, const std::string& word) {
    for (const std::string& w : words(text))
        if (w == word) return true;
    return false;
}

// Asks from outside through the pane's device, so the modes can be read while the game holds the
// terminal.
std::string stty_of(const tmux_session& tmux) {
    std::string tty = tmux.format("#{pane_tty}");
    return run_program({find_program("stty"), "-a", "-F", tty}).out;
}

TEST(TerminalHost, TheTerminalIsGivenBackOnEveryWayOut) {
    struct Case {
        const char* what;
        int signal;       // sent to the game, or 0
        const char* key;  // else typed in the pane
        int status;
    } cases[] = {
        {"SIGTERM", SIGTERM, nullptr, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, nullptr, 128 + SIGHUP},
        {"SIGINT", SIGINT, nullptr, 130},
        {"Ctrl+C typed", 0, "C-c", 130},
        {"a crash (SIGSEGV)", SIGSEGV, nullptr, 128 + SIGSEGV},
        {"an abort", SIGABRT, nullptr, 128 + SIGABRT},
        {"SIGUSR1", SIGUSR1, nullptr, 128 + SIGUSR1},
        {"SIGUSR2", SIGUSR2, nullptr, 128 + SIGUSR2},
        {"SIGPIPE from another process", SIGPIPE, nullptr, 128 + SIGPIPE},
        {"SIGXFSZ from another process", SIGXFSZ, nullptr, 128 + SIGXFSZ},
        {"SIGALRM", SIGALRM, nullptr, 128 + SIGALRM},
        {"SIGVTALRM", SIGVTALRM, nullptr, 128 + SIGVTALRM},
        {"a real-time signal", SIGRTMIN + 1, nullptr, 128 + SIGRTMIN + 1},
        {"the game's own end (Esc on the start screen)", 0, "Escape", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tmux_session tmux;
        start_game_in_shell(tmux, {"--seed=5"});
        ASSERT_TRUE(wait_for([&] {
            return tmux.game_pid() > 0 && tmux.capture().find("Enter to Start") != std::string::npos;
        })) << tmux.capture();
        // The game has the terminal: its own modes, its own screen, no cursor.
        const std::string game_modes = stty_of(tmux);
        EXPECT_TRUE(has_word(game_modes, "-echo") && has_word(game_modes, "-icanon")) << game_modes;
        EXPECT_EQ(tmux.format("#{alternate_on} #{cursor_flag}"), "1 0");

        if (c.signal != 0)
            ASSERT_TRUE(tmux.signal_game(c.signal));
        else
            tmux.send(c.key);
        ASSERT_TRUE(wait_for([&] { return !read_file(tmux.dir() + "/done").empty(); })) << tmux.capture();
        EXPECT_EQ(std::atoi(read_file(tmux.dir() + "/status").c_str()), c.status);
        const std::string modes = read_file(tmux.dir() + "/stty");
        EXPECT_EQ(words(modes), words(read_file(tmux.dir() + "/stty-before"))) << "the modes as they were";
        EXPECT_TRUE(has_word(modes, "echo")) << modes;
        EXPECT_TRUE(has_word(modes, "icanon")) << modes;
        EXPECT_TRUE(has_word(modes, "icrnl")) << modes;
        EXPECT_TRUE(has_word(modes, "isig")) << modes;
        EXPECT_EQ(tmux.format("#{alternate_on}"), "0") << "the game's screen is left";
        EXPECT_EQ(tmux.format("#{cursor_flag}"), "1") << "the cursor is shown again";
    }
}

TEST(TerminalHost, AnInputOpenForWritingOnlyIsSaidOnceTheTerminalIsBackAndEndsTheKeys) {
    // Standard input is the pane's terminal, but open for writing only:
    // nothing typed can ever reach the game.
    tmux_session tmux;
    tmux.start("env LANG=C.UTF-8 PS1='$ ' /bin/sh -i");
    const std::string d = shell_quoted(tmux.dir());
    tmux.type("t=$(tty); " + tmux.game_command({"--seed=5", "--no-save"}) + " 0>>\"$t\" 2> " + d + "/err; echo $? > " +
              d + "/status");
    tmux.send("Enter");
    ASSERT_TRUE(wait_for([&] { return !read_file(tmux.dir() + "/status").empty(); }, 20s)) << tmux.capture();
    EXPECT_EQ(read_file(tmux.dir() + "/status"), "3\n");
    EXPECT_EQ(read_file(tmux.dir() + "/err"),
              "kavotia: standard input cannot be read (Bad file descriptor): no more keys\n");
    EXPECT_EQ(tmux.format("#{alternate_on}"), "0") << "the game's screen is left";
}

// The game is drawn at two sizes and two places before it is stopped in the middle of play, so
// cells left from either drawing would be seen on the shell's screen.
TEST(TerminalHost, AResizedGameLeavesNoneOfItsCellsOnTheShell) {
    const std::string start = headless_screen(3, {"-w0", "-d2"}, "");
    tmux_session tmux;
    tmux.start("env LANG=C.UTF-8 PS1='$ ' /bin/sh -i", 60, 20);
    const std::string d = shell_quoted(tmux.dir());
    // The clear empties the pane before the game starts, so earlier shell output can't be taken
    // for something the game left.
    tmux.type("clear; " + tmux.game_command({"--seed=3", "-w0", "-d2"}) + "; echo done > " + d + "/done");
    tmux.send("Enter");
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("needs a terminal") != std::string::npos; }))
        << tmux.capture();
    tmux.resize(80, 25);
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; })) << tmux.capture();
    tmux.resize(120, 40);
    // Drawn again in the middle of the larger pane before it goes on.
    std::string part;
    ASSERT_TRUE(wait_for(
        [&] {
            // In 120 by 40 the screen starts at column (120 - 80) / 2 = 20 and row (40 - 25) / 2 =
            // 7, the half row dropped.
            part = pane_part(tmux.capture(), 20, 7);
            return differences(start, part).empty();
        },
        30s))
        << differences(start, part) << "\n"
        << tmux.capture();
    tmux.send_script("<Enter><Enter>");  // to the survey's chart on the first day
    ASSERT_TRUE(wait_for(
        [&] {
            // The word is looked for in both spellings, as the check on the shell afterwards does.
            return tmux.capture().find("Survey") != std::string::npos ||
                   tmux.capture().find("survey") != std::string::npos;
        },
        30s))
        << tmux.capture();
    // The shell goes on after the interrupt with the rest of the line, which writes the done file.
    tmux.send("C-c");
    ASSERT_TRUE(wait_for([&] { return !read_file(tmux.dir() + "/done").empty(); })) << tmux.capture();
    const std::string shell = tmux.capture();
    for (const char* piece : {"Survey", "survey", "\u2588", "\u2580", "\u2584", "|"})
        EXPECT_EQ(shell.find(piece), std::string::npos) << piece << " left on the shell:\n" << shell;
}

// A roster file that isn't there makes the game stop with an error message. That message must
// still be readable once the game's own screen is gone.
TEST(TerminalHost, TheLastScreenStaysOnTheShellWhenTheGameEndsByItself) {
    tmux_session tmux;
    start_game_in_shell(tmux, {"--seed=5"});
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; })) << tmux.capture();
    // The first Enter ends the path question and the second starts the game, which then looks for
    // the file.
    tmux.send_script("<Down><Down><Space>nosuch.dat<Enter><Enter>");
    ASSERT_TRUE(wait_for([&] { return !read_file(tmux.dir() + "/done").empty(); })) << tmux.capture();
    EXPECT_EQ(read_file(tmux.dir() + "/status"), "0\n");
    // The pane is back on the shell's own screen, so the error found next was written there and
    // isn't the game's screen still showing.
    EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
    EXPECT_NE(tmux.capture().find("Error: nosuch.dat can't be found."), std::string::npos) << tmux.capture();
}

TEST(TerminalHost, AStaleDisplayIsNoWindowAndTheGamePlaysInTheTerminal) {
    // No X server at :99, or one that takes the connection and never
    // replies: the default choice says why there is no window, within a
    // short time, and plays in the pane.
    const silent_x_display silent;
    // An empty name would make the second case run with no display set, which is another situation
    // than a server that keeps silent.
    ASSERT_FALSE(silent.display().empty());
    const struct {
        const char* what;
        std::string display;
        std::chrono::milliseconds limit;
    } cases[] = {
        {"no X server", ":99", 2s},
        {"an X server that never answers", silent.display(), 3s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tmux_session tmux;
        std::string command = tmux.game_command({"--seed=5"});
        // Read after game_command, which has written the script that the command runs. The text is
        // changed and written back, so the command itself can stay as it is.
        std::string script = read_file(tmux.dir() + "/game.sh");
        // The forced choice of the terminal is taken out, for only the default choice tries a
        // window first.
        const size_t at = script.find(" --display=terminal");
        script.replace(at, std::string(" --display=terminal").size(), "");
        // DISPLAY goes in straight after env, whose settings must come before the program's name;
        // 9 is the length of the text replaced.
        script.replace(script.find("exec env "), 9, "exec env DISPLAY=" + c.display + " ");
        write_file(tmux.dir() + "/game.sh", script);
        const auto started = std::chrono::steady_clock::now();
        // Standard error goes to a file, so the reason can be read after the session has ended and
        // doesn't disturb the screen.
        tmux.start(command + " 2>" + shell_quoted(tmux.dir() + "/err"));
        // The wait is longer than either limit, so a slow start is reported by the check of the
        // time and not just as a missing screen.
        ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; }, 10s))
            << tmux.capture();
        EXPECT_LT(std::chrono::steady_clock::now() - started, c.limit);
        tmux.send("Escape");
        ASSERT_TRUE(wait_for([&] { return tmux.tmux({"has-session", "-t", "main"}).status != 0; }));
        EXPECT_NE(read_file(tmux.dir() + "/err").find("kavotia: not in a window: "), std::string::npos)
            << read_file(tmux.dir() + "/err");
    }
}

TEST(TerminalHost, SuspendingAndResumingRedrawTheScreen) {
    // The reference has all three keys, though the pane gets only two before it is suspended. The
    // screen can match only if the game's state came through and the third key arrives after fg.
    const std::string want = headless_screen(7, {}, "<Enter><Down><Space>");
    tmux_session tmux;
    start_game_in_shell(tmux, {"--seed=7"});
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; })) << tmux.capture();
    tmux.send_script("<Enter><Down>");
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Set up candidates") != std::string::npos; }))
        << tmux.capture();
    tmux.send("C-z");
    ASSERT_TRUE(wait_for([&] { return tmux.format("#{alternate_on}") == "0"; })) << tmux.capture();
    EXPECT_EQ(tmux.format("#{cursor_flag}"), "1");
    // Waited for, since the shell sets the modes of its prompt after the game has left the screen.
    EXPECT_TRUE(wait_for([&] { return has_word(stty_of(tmux), "echo"); })) << stty_of(tmux);
    tmux.type("fg");
    tmux.send("Enter");
    // The next key has to wait for this, or it could be typed into the shell's line instead of the
    // game.
    ASSERT_TRUE(wait_for([&] { return tmux.format("#{alternate_on}") == "1"; })) << tmux.capture();
    tmux.send_script("<Space>");  // the game's keys work again
    expect_pane_shows(tmux, want, "after fg");
}

TEST(TerminalHost, EscIsTakenWithoutADelay) {
    // Esc in the path question puts the old path back: the time from the
    // key to the screen, the best of a few tries, as a loaded machine may
    // be slow to show any one (a terminal library's usual wait for the
    // rest of a sequence is a second).
    tmux_session tmux;
    tmux.start(tmux.game_command({"--seed=5"}));
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; }));
    tmux.send_script("<Down><Down>");
    auto best = std::chrono::milliseconds::max();
    for (int attempt = 0; attempt < 8 && best.count() >= 400; ++attempt) {
        tmux.send_script("<Space>xy");
        ASSERT_TRUE(wait_for([&] { return tmux.capture().find("File: xy") != std::string::npos; }));
        const auto sent = std::chrono::steady_clock::now();
        tmux.send("Escape");
        ASSERT_TRUE(wait_for([&] { return tmux.capture().find("File: kavotia.dat") != std::string::npos; }));
        best = std::min(best,
                        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent));
    }
    EXPECT_LT(best.count(), 400) << "Esc took " << best.count() << " ms";
}

// The game at the start screen's path question, its frame log into frames.
void open_path_question(tmux_session& tmux, const std::string& frames) {
    tmux.start(tmux.game_command({"--seed=5", "--no-save", "--frame-log=" + frames}));
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; }));
    tmux.send_script("<Down><Down><Space>");
}

// Esc keeps the old path, and Esc again leaves the game.
void leave_path_question(tmux_session& tmux) {
    tmux.send_script("<Esc><Esc>");
    ASSERT_TRUE(wait_for([&] { return tmux.tmux({"has-session", "-t", "main"}).status != 0; })) << tmux.capture();
}

TEST(TerminalHost, TheTickClockKeepsThePcsPace) {
    // Letters typed into the path question a second or so apart, each
    // read at the tick of the frame log's next "char" line: as many ticks
    // between two as 18.2 a second gives, by the wall clock.
    tmux_session tmux;
    const std::string frames = tmux.dir() + "/game.frames";
    ASSERT_NO_FATAL_FAILURE(open_path_question(tmux, frames));
    std::vector<typed_key> keys;
    std::string typed;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!pace_can_be_told(keys) && typed.size() < 30 && std::chrono::steady_clock::now() < deadline) {
        if (!typed.empty()) std::this_thread::sleep_for(700ms);
        typed += static_cast<char>('a' + typed.size() % 26);
        typed_key key;
        key.sent = std::chrono::steady_clock::now();
        tmux.type(typed.substr(typed.size() - 1));
        ASSERT_TRUE(wait_for([&] { return tmux.capture().find("File: " + typed) != std::string::npos; }))
            << tmux.capture();
        key.seen = std::chrono::steady_clock::now();
        keys.push_back(key);
    }
    EXPECT_TRUE(pace_can_be_told(keys)) << "no two of " << keys.size() << " keys were seen soon enough";
    ASSERT_NO_FATAL_FAILURE(leave_path_question(tmux));
    // The first "char" line asks for the first letter; each after it
    // follows a letter.
    std::vector<uint32_t> ticks = frame_log_ticks(read_file(frames), "char");
    ASSERT_FALSE(ticks.empty()) << read_file(frames);
    ticks.erase(ticks.begin());
    EXPECT_EQ(clock_pace_fault(keys, ticks), "");
}

TEST(TerminalHost, ABellRingsTheTerminalsBell) {
    // Ctrl+G typed into the path question is written back as character 7:
    // the frame log's bell, and the terminal's, which tmux marks on the
    // window.
    tmux_session tmux;
    const std::string frames = tmux.dir() + "/game.frames";
    ASSERT_NO_FATAL_FAILURE(open_path_question(tmux, frames));
    tmux.type("a");
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("File: a") != std::string::npos; })) << tmux.capture();
    EXPECT_EQ(tmux.format("#{window_bell_flag}"), "0") << "no bell before the key";
    tmux.send("C-g");
    EXPECT_TRUE(wait_for([&] { return tmux.format("#{window_bell_flag}") == "1"; })) << "the terminal heard no bell";
    ASSERT_NO_FATAL_FAILURE(leave_path_question(tmux));
    EXPECT_NE(read_file(frames).find(" bell\n"), std::string::npos) << read_file(frames);
}

TEST(TerminalHost, KeysReachTheGameAsThePcsKeyValues) {
    // Everything typed into the path question is read and recorded (but
    // for the listener's keys, F1, F2, F4 and F8, which are the run's).
    tmux_session tmux;
    const std::string record = tmux.dir() + "/keys.rec";
    tmux.start(tmux.game_command({"--seed=5", "--record=" + record}));
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; }));
    tmux.send_script("<Down><Down><Space>");
    for (const char* key :
         {"a", "BSpace", "b", "C-h", "Up", "Left", "Home", "End", "F3", "F10", "PPage", "DC", "Tab", "C-a", "KP8"})
        tmux.send(key);
    tmux.type("\xc3\xa9");  // é, typed in UTF-8
    tmux.send("C-j");       // Ctrl+Enter ends the line
    tmux.send("Escape");    // and Esc the game
    ASSERT_TRUE(wait_for([&] { return tmux.tmux({"has-session", "-t", "main"}).status != 0; })) << tmux.capture();
    std::string text = read_file(record);
    std::string keys;
    std::stringstream in(text);
    std::string line;
    for (const char* header : {"kavotia recording 4", "seed 5", "args", "folder", "keys"}) {
        std::getline(in, line);
        EXPECT_EQ(line.substr(0, std::string(header).size()), header);
    }
    while (std::getline(in, line)) keys += line;
    EXPECT_EQ(keys,
              "<Down><Down><Space>a<BS>b<BS><Up><Left><Home><End><F3><F10><PgUp><Del><Tab><x1E01>8"
              "<x0082><C-Enter><Esc><quit>");
}

// The keys of a recording's key lines.
std::string recorded_keys(const std::string& recording) {
    // Looks for a line that is exactly "keys", so the word inside an argument or a folder's name
    // isn't taken for it. The 6 skips that word and its two newlines.
    const size_t keys = recording.find("\nkeys\n");
    return keys == std::string::npos ? "" : recording.substr(keys + 6);
}

TEST(TerminalHost, AHeldMessageWaitsForAKeyOfItsOwnAndTheRecordingKnowsNothingOfIt) {
    // A person alone, two days: each rest, the survey's title and the
    // vote's are held; the line under the picture says a key goes on.
    tmux_session tmux;
    const std::string record = tmux.dir() + "/game.rec", report = tmux.dir() + "/report.json";
    tmux.start(tmux.game_command({"--hold", "-w0", "-d2", "-l" FIXTURE_DIR "/rosters/solo.dat", "--record=" + record,
                                  "--report=" + report}),
               80, 26);
    ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
    tmux.send_script("<Enter><Space><Enter>");
    auto ended = [&] { return tmux.tmux({"has-session", "-t", "main"}).status != 0; };
    auto row = [](const std::string& pane, int r) {
        std::stringstream in(pane);
        std::string line;
        for (int i = 0; i <= r && std::getline(in, line);) ++i;
        return line;
    };
    auto held = [&](const std::string& pane) { return row(pane, 25).find("a key goes on") != std::string::npos; };
    int holds = 0;
    bool rest_stayed = false;
    std::string pane = tmux.capture();
    // Every message of the person's campaign is held:
    // as many keys as it takes, until the game ends or a loaded machine
    // has had time enough for it.
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
        if (held(pane)) {
            ++holds;
            // At -w0 a message passes in a twentieth of a second; held, it stays.
            if (!rest_stayed && pane.find("You are off today...") != std::string::npos) {
                std::this_thread::sleep_for(600ms);
                rest_stayed = held(tmux.capture()) && tmux.capture() == pane;
            }
            tmux.type("x");
        } else if (pane.find("Speech(PWR10-30)") != std::string::npos) {
            tmux.send_script("<Right><Down><Enter>");
        } else if (pane.find("=ANY KEY=") != std::string::npos) {
            tmux.type("y");
        }
        const std::string before = pane;
        wait_for(
            [&] {
                if (ended()) return true;
                pane = tmux.capture();
                return pane != before;
            },
            10s);
        // What a screen shows while it is drawn is not a state to act on:
        // the pane once it has stayed the same a moment.
        wait_for(
            [&] {
                if (ended()) return true;
                std::this_thread::sleep_for(100ms);
                const std::string now = tmux.capture();
                const bool still = now == pane;
                pane = now;
                return still;
            },
            10s);
    }
    ASSERT_TRUE(wait_for(ended, 10s)) << tmux.capture();
    EXPECT_TRUE(rest_stayed) << "the rest's message did not stay";
    EXPECT_GE(holds, 4);
    const std::string played = read_file(report);
    ASSERT_NE(played.find("\"exit_status\": 0"), std::string::npos) << played;
    // The keys that went on are in no recording, and the game plays the
    // same without them.
    const std::string keys = recorded_keys(read_file(record));
    EXPECT_EQ(keys.find('x'), std::string::npos) << keys;
    game_result replayed = run_game_binary({"--replay=" + record});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.report, played);
}

// A row of the pane as tmux captures it with its attributes (-e), and the
// blanks written at its end (-N).
std::string attributed_row(const tmux_session& tmux, int row) {
    std::stringstream in(tmux.tmux({"capture-pane", "-p", "-e", "-N", "-t", "main"}).out);
    std::string line;
    for (int i = 0; i <= row && std::getline(in, line);) ++i;
    return line;
}

// Whether the row's last cell, the 80th, is drawn in reverse video.
bool last_cell_reversed(const std::string& attributed) {
    bool reverse = false;
    int col = 0;
    for (size_t i = 0; i < attributed.size();) {
        if (attributed[i] == '\x1b') {
            const size_t end = attributed.find('m', i);
            const std::string codes = ";" + attributed.substr(i + 2, end - i - 2) + ";";
            if (codes == ";;" || codes.find(";0;") != std::string::npos || codes.find(";27;") != std::string::npos)
                reverse = false;
            if (codes.find(";7;") != std::string::npos) reverse = true;
            i = end + 1;
            continue;
        }
        if (++col == 80) return reverse;
        // A cell's character, one to four bytes of UTF-8.
        do ++i;
        while (i < attributed.size() && (static_cast<unsigned char>(attributed[i]) & 0xC0) == 0x80);
    }
    // A row that ends sooner has no last cell written.
    return false;
}

TEST(TerminalHost, WithoutALineUnderThePictureAHeldPauseMarksTheLastCellShownAndTheTitle) {
    // The first candidate a person, resting on the first day; the computer's
    // turns then pass, and the person's second turn holds nothing.
    struct Case {
        int rows;
        int mark_row;            // the last row shown
        const char* held_title;  // while the rest's message is held
        const char* turn_title;  // at the person's turns
    } cases[] = {
        {25, 24, "kavotia -- a key goes on --", "kavotia"},
        // The picture's last row, the divider alone on the campaign's screen, in the title.
        {24, 23, "kavotia - |", "kavotia - |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        tmux_session tmux;
        tmux.start("env TERM=tmux-256color " + tmux.game_command({"--hold", "--seed=3", "-w0", "-d4", "--no-save"}), 80,
                   c.rows);
        ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
        tmux.send_script("<Enter><Space><Enter>");
        ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Speech(PWR10-30)") != std::string::npos; }))
            << tmux.capture();
        EXPECT_FALSE(last_cell_reversed(attributed_row(tmux, c.mark_row))) << attributed_row(tmux, c.mark_row);
        tmux.send_script("<Right><Down><Enter>");
        ASSERT_TRUE(wait_for([&] { return tmux.capture().find("You are off today...") != std::string::npos; }))
            << tmux.capture();
        EXPECT_TRUE(wait_for([&] { return last_cell_reversed(attributed_row(tmux, c.mark_row)); }))
            << attributed_row(tmux, c.mark_row);
        EXPECT_TRUE(wait_for([&] { return tmux.format("#{pane_title}") == c.held_title; }))
            << tmux.format("#{pane_title}");
        // Held: it stays as long as no key comes.
        std::this_thread::sleep_for(300ms);
        EXPECT_NE(tmux.capture().find("You are off today..."), std::string::npos) << tmux.capture();
        tmux.type("x");
        ASSERT_TRUE(wait_for([&] {
            const std::string pane = tmux.capture();
            return pane.find("== 2. day ==") != std::string::npos && pane.find("Speech(PWR10-30)") != std::string::npos;
        })) << tmux.capture();
        EXPECT_TRUE(wait_for([&] { return !last_cell_reversed(attributed_row(tmux, c.mark_row)); }))
            << "the cell as it was: " << attributed_row(tmux, c.mark_row);
        EXPECT_EQ(tmux.format("#{pane_title}"), c.turn_title);
    }
}

TEST(TerminalHost, ATerminalOf24RowsPlaysWithThePicturesLastRowInTheTitle) {
    // The start screen's last row says how to start; the survey's chart
    // names the candidates under their bars there.
    struct Case {
        const char* what;
        std::string keys;
        const char* in_title;
    } cases[] = {
        {"the start screen", "", "Enter to Start"},
        {"the survey's chart", "<Enter><Enter>", "Ambrose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string want = headless_screen(3, {"-w0", "-d2"}, c.keys);
        const std::vector<std::u32string> rows = rows_of(want);
        std::string last_row;
        for (char32_t ch : rows[24]) append_utf8(ch, last_row);
        ASSERT_NE(last_row.find(c.in_title), std::string::npos) << want;
        last_row = last_row.substr(last_row.find_first_not_of(' '));
        last_row.resize(last_row.find_last_not_of(' ') + 1);
        // The pane shows the 24 rows above it, cell for cell.
        std::string above;
        for (size_t start = 0, row = 0; row < 24; ++row) {
            const size_t end = want.find('\n', start);
            above += want.substr(start, end - start + 1);
            start = end + 1;
        }
        tmux_session tmux;
        tmux.start("env TERM=tmux-256color " + tmux.game_command({"--seed=3", "-w0", "-d2", "--no-save"}), 80, 24);
        ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
        tmux.send_script(c.keys);
        expect_pane_shows(tmux, above, c.what);
        EXPECT_TRUE(wait_for([&] { return tmux.format("#{pane_title}") == "kavotia - " + last_row; }))
            << tmux.format("#{pane_title}") << "\n"
            << last_row;
    }
}

// The phrases of a screen of the screen log as a reader is told them:
// parted by three blanks or more, by the divider and by graphics, without
// the choice marker.
std::vector<std::string> phrases_of(const std::string& screen) {
    // Works through each row with one phrase in hand: a divider, a graphic or a third blank in a
    // row ends it, while one or two blanks stay inside. So "ab  cd   ef" gives "ab  cd" and "ef".
    std::vector<std::string> out;
    std::stringstream in(screen);
    std::string line;
    while (std::getline(in, line)) {
        std::string cur;
        int blanks = 0;
        auto flush = [&] {
            while (!cur.empty() && cur.back() == ' ') cur.pop_back();
            // The longer marker is tried first. Otherwise "=>Rest" would keep its marker, as it
            // doesn't begin with ">" until the "=" is gone.
            for (const char* marker : {"=>", ">"})
                if (cur.rfind(marker, 0) == 0) cur.erase(0, std::strlen(marker));
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        };
        // The three blanks added to the line end its last phrase by the same rule as the others,
        // so no flush is needed after the loop.
        for (char c : line + "   ") {
            if (c == '|' || c == '#') {
                flush();
                blanks = 0;
                continue;
            }
            blanks = c == ' ' ? blanks + 1 : 0;
            if (blanks >= 3) {
                flush();
                continue;
            }
            // Leading blanks are not taken in, so a phrase begins with a visible character
            // wherever it stood on the row.
            if (!(cur.empty() && c == ' ')) cur += c;
        }
    }
    return out;
}

TEST(TerminalHost, APlainTextGameSaysEveryMessageOfTheScreenLog) {
    // A person plays a whole campaign on --display=text, the keys typed at
    // a terminal, what it says written one line after another.
    const std::vector<std::string> game{"--seed=3", "-d2", "-w0"};
    const std::string keys = PERSON_WINS + "z";
    std::vector<std::string> headless = game;
    headless.push_back("--keys=" + keys);
    const game_result reference = run_game_binary(headless);
    ASSERT_EQ(reference.status, 0) << reference.err;

    tmux_session tmux;
    const std::string out = tmux.dir() + "/said.txt", status = tmux.dir() + "/status";
    std::string script = "#!/bin/sh\ncd " + shell_quoted(data_dir()) +
                         " || exit 99\n{ env LANG=C.UTF-8 LC_ALL=C.UTF-8 " + shell_quoted(KAVOTIA_BIN) +
                         " --display=text --no-save";
    for (const std::string& a : game) script += " " + shell_quoted(a);
    script += "; echo $? > " + shell_quoted(status) + "; } | tee " + shell_quoted(out) + "\nsleep 60\n";
    write_file(tmux.dir() + "/text.sh", script);
    tmux.start("sh " + shell_quoted(tmux.dir() + "/text.sh"));
    ASSERT_TRUE(wait_for([&] { return read_file(out).find("Enter to Start") != std::string::npos; })) << tmux.capture();
    tmux.send_script(keys);
    ASSERT_TRUE(wait_for([&] { return !read_file(status).empty(); }, 30s)) << tmux.capture();
    EXPECT_EQ(read_file(status), "0\n");
    const std::string said = read_file(out);
    // No cursor addressing, no screen of its own: plain lines.
    EXPECT_EQ(said.find('\x1b'), std::string::npos);
    // A figure is said with its label and its value one blank apart
    // ("Money 100" for the grid's "Money100"): phrases are looked for with
    // their blanks left out.
    auto compact = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    const std::string said_compact = compact(said);
    std::set<std::string> missing;
    for (const std::string& screen : screens(reference.screen_log)) {
        // A chart's top rows and names are said as its numbers (below).
        const bool chart = screen_row(screen, 0).find("Points") != std::string::npos ||
                           screen_row(screen, 0).find("--Votes--") != std::string::npos;
        std::string text;
        for (int row = chart ? 2 : 0; row < (chart ? 24 : 25); ++row) text += screen_row(screen, row) + "\n";
        for (const std::string& p : phrases_of(text)) {
            // The title picture's cells that the log reads as underscores
            // are a picture, not a message.
            if (p.find_first_not_of('_') == std::string::npos) continue;
            if (said_compact.find(compact(p)) == std::string::npos) missing.insert(p);
        }
    }
    std::string list;
    for (const std::string& p : missing) list += "[" + p + "] ";
    EXPECT_TRUE(missing.empty()) << missing.size() << " phrases not said: " << list << "\n--- said:\n" << said;
    // The charts as their numbers, a candidate a line.
    EXPECT_NE(said.find("Points:\nAmbrose "), std::string::npos) << said;
    EXPECT_NE(said.find("Votes:\nAmbrose "), std::string::npos) << said;
    EXPECT_NE(said.find("You are off today..."), std::string::npos);
}

}  // namespace
