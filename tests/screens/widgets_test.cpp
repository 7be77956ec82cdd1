// The three input widgets, run in this process over the headless host with
// a key script: the marker's grid, the number entry's digit rule, the line
// entry's echo and its limit of 48 characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/game_run.h"
#include "screens/screens.h"
#include "support/play_game.h"
#include "toolkit/display.h"
#include "toolkit/screen.h"

namespace {

// Where the widgets are asked: the number and line entries start there.
constexpr int ASK_COL = 10;
// All entry cases count from this cell: five digits typed here end with the cursor at column 15 of
// row 3.
constexpr int ASK_ROW = 3;

struct widget_run {
    int status;
    std::vector<std::string> blocks;
    std::string last;
};

// Plays one widget over a key script and reads the screen log back. The tests take block k as the
// screen that stood before key k, counted from 0, and the last block as the screen at the end.
// Status 0 means that play came back, 3 that the script ran out first.
widget_run run_widget(const std::string& keys, void (*play)()) {
    const std::string log = temp_dir() + "/screen.log";
    widget_run r;
    r.status = run_play({"--display=none", "--keys=" + keys, "--screen-log=" + log}, play);
    r.blocks = screens(read_file(log));
    // An empty log gives an empty screen here, since back() on an empty vector is undefined; the
    // checks then fail on the text.
    r.last = r.blocks.empty() ? std::string() : r.blocks.back();
    return r;
}

// ---- menu_select -------------------------------------------------------

int menu_last = 0;
// play is a plain function pointer and can capture nothing, so a case's arguments and the widget's
// result pass through globals like these. Set them before run_widget is called.
int menu_step = 0;
// -2 is neither a choice nor the -1 of Esc, so a menu that did not return cannot be taken for one
// that did.
int16_t menu_result = -2;

void play_menu() {
    menu_result = -2;
    menu_result = menu_select(1, 4, menu_last, menu_step);
}

// last is the highest choice, counted from 0, and step the distance between the two columns. The
// left column takes last / 2 + 1 choices from cell (1, 4) down, the right one the rest: with last
// 7 and step 20, choice 3 is at (1, 7) and choice 4 at (21, 4); with last 2 and step 15, choice 2
// is at (16, 4) and nothing stands to the right of choice 1.
struct menu_case {
    const char* name;
    int last;
    int step;
    const char* keys;
    int expected;
    // The marker cell before each key, in order (checked when given).
    std::vector<std::pair<int, int>> markers;
};

// clang-format off
const menu_case MENU_CASES[] = {
    {"one_choice_enter", 0, 20, "<Enter>", 0, {{1, 4}}},
    {"one_choice_moves_nothing", 0, 20, "<Down><Up><Right><Left><Enter>", 0,
     {{1, 4}, {1, 4}, {1, 4}, {1, 4}, {1, 4}}},
    {"one_choice_esc", 0, 20, "<Esc>", -1, {{1, 4}}},
    {"down_walks_into_right_column", 7, 20, "<Down><Down><Down><Down><Enter>", 4,
     {{1, 4}, {1, 5}, {1, 6}, {1, 7}, {21, 4}}},
    {"up_from_right_top_to_left_bottom", 7, 20, "<Right><Up><Enter>", 3, {{1, 4}, {21, 4}, {1, 7}}},
    {"right_from_3_gives_7", 7, 20, "<Down><Down><Down><Right><Enter>", 7,
     {{1, 4}, {1, 5}, {1, 6}, {1, 7}, {21, 7}}},
    {"right_from_4_does_nothing", 7, 20, "<Right><Right><Enter>", 4, {{1, 4}, {21, 4}, {21, 4}}},
    {"left_from_right_top_to_left_top", 7, 20, "<Right><Left><Enter>", 0, {{1, 4}, {21, 4}, {1, 4}}},
    {"left_from_right_column", 7, 20, "<Down><Right><Left><Enter>", 1,
     {{1, 4}, {1, 5}, {21, 5}, {1, 5}}},
    {"left_from_left_column_does_nothing", 7, 20, "<Down><Left><Enter>", 1, {{1, 4}, {1, 5}, {1, 5}}},
    {"up_from_0_does_nothing", 7, 20, "<Up><Enter>", 0, {{1, 4}, {1, 4}}},
    {"down_from_7_does_nothing", 7, 20, "<Right><Down><Down><Down><Down><Enter>", 7,
     {{1, 4}, {21, 4}, {21, 5}, {21, 6}, {21, 7}, {21, 7}}},
    {"three_choices_right_from_0", 2, 15, "<Right><Enter>", 2, {{1, 4}, {16, 4}}},
    {"three_choices_right_from_1", 2, 15, "<Down><Right><Enter>", 1, {{1, 4}, {1, 5}, {1, 5}}},
    {"two_choices_one_row", 1, 15, "<Right><Enter>", 1, {{1, 4}, {16, 4}}},
    {"keypad_digits_move_by_scan_code", 7, 20, "<x5032><x5032><x4D36><x4838><Enter>", 5,
     {{1, 4}, {1, 5}, {1, 6}, {21, 6}, {21, 5}}},
    {"ctrl_enter_chooses", 7, 20, "<Down><C-Enter>", 1, {}},
    {"esc_after_moves", 7, 20, "<Down><Right><Esc>", -1, {}},
    {"other_keys_ignored", 7, 20, "a<Down> <Tab><Enter>", 1, {}},
};
// clang-format on

void PrintTo(const menu_case& c, std::ostream* os) { *os << c.name; }

class MenuSelect : public ::testing::TestWithParam<menu_case> {};

// Checks the result first, then the marker's way there, one logged screen for each key, and at
// last that the marker is gone and the cursor hidden.
TEST_P(MenuSelect, ChoosesAndLeavesNoMarker) {
    const menu_case& c = GetParam();
    menu_last = c.last;
    menu_step = c.step;
    const widget_run r = run_widget(c.keys, play_menu);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(menu_result, c.expected);
    for (size_t k = 0; k < c.markers.size(); ++k) {
        // Stops the test when the log is shorter than the list of markers, before blocks is
        // indexed past its end.
        ASSERT_LT(k, r.blocks.size());
        const auto [col, row] = c.markers[k];
        EXPECT_EQ(screen_cell(r.blocks[k], col, row), '>') << "before key " << k << ":\n" << r.blocks[k];
        // Exactly one marker on the whole screen: a move has to erase the old one as well as draw
        // the new one.
        EXPECT_EQ(std::count(r.blocks[k].begin(), r.blocks[k].end(), '>'), 1) << r.blocks[k];
    }
    EXPECT_EQ(r.last.find('>'), std::string::npos) << r.last;
    EXPECT_FALSE(display.cursor_visible);
}

// The case's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, MenuSelect, ::testing::ValuesIn(MENU_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- enter_number ------------------------------------------------------

int16_t number_min = 0;
int16_t number_max = 0;
int16_t number_result = -2;

// The entry echoes from wherever the cursor stands, so the cursor is placed first.
void play_number() {
    number_result = -2;
    scr_goto(ASK_COL, ASK_ROW);
    number_result = enter_number(number_min, number_max);
}

// The cases fit these rules: a digit goes in while ten times the number so far is at most max, a
// leading zero is ignored, a zero that would pass max is refused, Enter needs a number within max,
// and backspace is refused at min. With max 27, 2 then 9 gives 29 since 20 is within 27; Enter is
// refused, and after a backspace it accepts 2. With max 999, a fourth 9 is refused since 9990 is
// past it.
struct number_case {
    const char* name;
    int16_t min;
    int16_t max;
    const char* keys;
    int expected;
    const char* shown;  // what stands from ASK_COL at the end
    // What stood from ASK_COL before key k, for chosen k.
    std::vector<std::pair<int, std::string>> seen;
};

// clang-format off
const number_case NUMBER_CASES[] = {
    {"digit_may_pass_max_then_enter_refused", 1, 27, "29<Enter><BS><Enter>", 2, "2",
     {{2, "29"}, {3, "29"}, {4, "2"}}},
    {"zero_first_ignored_and_enter_before_digit_refused", 1, 999, "0<Enter>9999<Enter>", 999, "999",
     {{2, ""}, {5, "999"}, {6, "999"}}},
    {"zero_after_digit_accepted", 1, 500, "10<Enter>", 10, "10", {}},
    {"zero_refused_past_max", 1, 5, "10<Enter>", 1, "1", {{2, "1"}}},
    {"backspace_down_to_nothing_then_enter_refused", 1, 9, "5<BS><Enter>3<Enter>", 3, "3",
     {{2, ""}, {3, ""}}},
    {"backspace_refused_at_min", 1, 20, "1<BS><Enter>", 1, "1", {{2, "1"}}},
    {"max_zero_only_esc_leaves", 1, 0, "1<Enter><BS><Esc>", -1, "", {{1, "1"}, {2, "1"}, {3, "1"}}},
    {"esc_before_any_digit", 1, 99, "<Esc>", -1, "", {}},
    {"esc_erases_the_digits", 1, 999, "123<Esc>", -1, "", {{3, "123"}}},
    {"letters_and_arrows_ignored", 1, 99, "1a<Up><Left>2<Enter>", 12, "12", {{4, "1"}}},
    {"ctrl_enter_confirms", 1, 99, "7<C-Enter>", 7, "7", {}},
    {"largest_maximum_never_wraps", 1, 32767, "32769<Enter><BS>7<Enter>", 32767, "32767",
     {{5, "32769"}, {6, "32769"}, {7, "3276"}}},
};
// clang-format on

std::string shown_from(const std::string& screen, int col, int row) {
    // The rest of the row from col on, or an empty string when the row ends before it. The
    // comparison is exact, so a digit left behind to the right of the expected text fails the
    // case.
    const std::string line = screen_row(screen, row);
    return line.size() > static_cast<size_t>(col) ? line.substr(col) : std::string();
}

void PrintTo(const number_case& c, std::ostream* os) { *os << c.name; }

class EnterNumber : public ::testing::TestWithParam<number_case> {};

// Checks the result, what stands on the screen at the end, the screens before chosen keys, and
// where the cursor was left.
TEST_P(EnterNumber, DigitsEchoedAndBounded) {
    const number_case& c = GetParam();
    number_min = c.min;
    number_max = c.max;
    const widget_run r = run_widget(c.keys, play_number);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(number_result, c.expected);
    EXPECT_EQ(shown_from(r.last, ASK_COL, ASK_ROW), c.shown);
    for (const auto& [k, text] : c.seen) {
        ASSERT_LT(static_cast<size_t>(k), r.blocks.size());
        EXPECT_EQ(shown_from(r.blocks[k], ASK_COL, ASK_ROW), text) << "before key " << k;
    }
    // Enter is not echoed: the cursor stays after the last digit; after Esc
    // it stands where the first digit stood.
    EXPECT_EQ(display.cursor_row, ASK_ROW);
    // Follows from the text still shown: with "2" left the column is 11, and after Esc, with
    // nothing left, it is 10.
    EXPECT_EQ(display.cursor_col, ASK_COL + static_cast<int>(std::strlen(c.shown)));
    EXPECT_FALSE(display.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterNumber, ::testing::ValuesIn(NUMBER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- read_line ---------------------------------------------------------

char* line_buffer = nullptr;
int16_t line_result = -2;

// Reads into line_buffer, which the test must have pointed at a living buffer of LINE_BUFFER_SIZE
// bytes before the run.
void play_line() {
    line_result = -2;
    scr_goto(ASK_COL, ASK_ROW);
    line_result = read_line(line_buffer);
}

// expected is 1 for a finished line and 0 for Esc. The ending key is stored with the line and
// moves the cursor: Enter stores "\r" and leaves it at column 0 of the same row, Ctrl-Enter stores
// "\n" and leaves it at column 0 of the next row.
struct line_case {
    const char* name;
    std::string keys;
    int expected;
    std::string line;   // the buffer up to its NUL, on 1
    std::string shown;  // what stands from ASK_COL on the entry's row at the end
    int cursor_col;
    int cursor_row;
};

// Must stand before LINE_CASES: both are built at start-up, in the order they are written.
const std::string X48(48, 'x');

// A full line is 48 characters, its ending and the NUL, 50 bytes in all. Characters typed after
// the 48th are dropped and not echoed, but backspace, Esc and the ending key still work.
const line_case LINE_CASES[] = {
    {"enter_first", "<Enter>", 1, "\r", "", 0, ASK_ROW},
    {"backspace_takes_back", "ab<BS>c<Enter>", 1, "ac\r", "ac", 0, ASK_ROW},
    {"backspace_with_nothing_typed", "<BS><BS>d<Enter>", 1, "d\r", "d", 0, ASK_ROW},
    {"esc_with_nothing_typed", "<Esc>", 0, "", "", ASK_COL, ASK_ROW},
    {"esc_erases_the_line", "abc<Esc>", 0, "", "", ASK_COL, ASK_ROW},
    {"up_key_is_the_letter_h", "<Up><Enter>", 1, "H\r", "H", 0, ASK_ROW},
    {"ctrl_enter_ends_on_next_row", "ok<C-Enter>", 1, "ok\n", "ok", 0, ASK_ROW + 1},
    {"control_characters_stored", "a<Tab>b<Enter>", 1, "a\tb\r", "a#b", 0, ASK_ROW},
    {"full_line_takes_only_its_ending", X48 + "yz<Enter>", 1, X48 + "\r", X48, 0, ASK_ROW},
    {"full_line_still_takes_backspace", X48 + "y<BS>z<Enter>", 1, std::string(47, 'x') + "z\r",
     std::string(47, 'x') + "z", 0, ASK_ROW},
    {"full_line_esc_erases_it", X48 + "yyy<Esc>", 0, "", "", ASK_COL, ASK_ROW},
};

void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }

class ReadLine : public ::testing::TestWithParam<line_case> {};

TEST_P(ReadLine, StoresEchoesAndEnds) {
    const line_case& c = GetParam();
    // Exactly the size the start screen passes, so that a write past it is
    // caught by the address sanitizer.
    auto buffer = std::make_unique<char[]>(LINE_BUFFER_SIZE);
    // Set anew for each run, since the buffer dies with the test while the pointer stays behind.
    line_buffer = buffer.get();
    const widget_run r = run_widget(c.keys, play_line);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(line_result, c.expected);
    // After Esc only the screen and the cursor are checked; the buffer's contents are left open.
    if (c.expected == 1) {
        EXPECT_EQ(std::string(buffer.get()), c.line);
    }
    EXPECT_EQ(shown_from(r.last, ASK_COL, ASK_ROW), c.shown);
    EXPECT_EQ(display.cursor_col, c.cursor_col);
    EXPECT_EQ(display.cursor_row, c.cursor_row);
    EXPECT_FALSE(display.cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReadLine, ::testing::ValuesIn(LINE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the cursor ----------------------------------------------------------

// The cursor is shown only while a number or a line is typed: a script that
// runs out during the entry leaves it shown, one that runs out in the
// marker's menu leaves it as the game keeps it, hidden.
TEST(WidgetCursor, ShownOnlyWhileTyping) {
    number_min = 1;
    number_max = 99;
    // Status 3 shows that the script ended inside the entry, so the cursor is seen as it stands
    // while typing.
    EXPECT_EQ(run_widget("4", play_number).status, 3);
    EXPECT_TRUE(display.cursor_visible);

    auto buffer = std::make_unique<char[]>(LINE_BUFFER_SIZE);
    line_buffer = buffer.get();
    EXPECT_EQ(run_widget("abc", play_line).status, 3);
    EXPECT_TRUE(display.cursor_visible);

    // Eight choices, so that the Down really moves the marker before the script runs out.
    menu_last = 7;
    menu_step = 20;
    EXPECT_EQ(run_widget("<Down>", play_menu).status, 3);
    EXPECT_FALSE(display.cursor_visible);
}

}  // namespace
