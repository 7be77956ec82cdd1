// The start screen, played headless: the three settings with their
// wrap-arounds, the marker at the ends, a new path typed or left with Esc,
// the File line for long paths, and the two ways off the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "support/game_run.h"
#include "screens/screens.h"
#include "support/play_game.h"
#include "toolkit/display.h"

namespace {

constexpr int WAIT_ROW = 20;
constexpr int DAYS_ROW = 21;
constexpr int FILE_ROW = 22;
constexpr int PROMPT_ROW = 24;

// A settings line as the log shows it, with or without the marker.
std::string setting(bool marked, const std::string& text) {
    return std::string(28, ' ') + (marked ? "=>" : "  ") + text;
}

std::string tail(const std::string& s, size_t n) { return s.substr(s.size() - n); }

const std::string LONG_PATH = std::string(60, 'p') + "/" + std::string(39, 'q');  // 100 characters
const std::string OLD_PATH = "rosters/the_old_roster_file.dat";                   // 31 characters
const std::string TYPED_60 = std::string(30, 'a') + std::string(30, 'b');

struct settings_case {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    int selected;                  // the row of the marker: 0 Wait, 1 Days, 2 File
    std::string wait, days, file;  // the lines' texts after "Wait: ", "Days: ", "File: "
};

// clang-format off
const settings_case SETTINGS_CASES[] = {
    {"defaults", {}, "", 0, "1", "30", "kavotia.dat"},
    {"wait_1_to_2", {}, "<Space>", 0, "2", "30", "kavotia.dat"},
    {"wait_2_wraps_to_0", {}, "<Space><Space>", 0, "0", "30", "kavotia.dat"},
    {"wait_back_to_1", {}, "<Space><Space><Space>", 0, "1", "30", "kavotia.dat"},
    {"wait_3_from_command_line", {"-w3"}, "", 0, "3", "30", "kavotia.dat"},
    {"wait_3_goes_to_0", {"-w3"}, "<Space>", 0, "0", "30", "kavotia.dat"},
    {"days_59_to_60", {"-d59"}, "<Down><Space>", 1, "1", "60", "kavotia.dat"},
    {"days_60_wraps_to_10", {"-d59"}, "<Down><Space><Space>", 1, "1", "10", "kavotia.dat"},
    {"days_5_to_6", {"-d5"}, "<Down><Space>", 1, "1", "6", "kavotia.dat"},
    {"up_on_wait_does_nothing", {}, "<Up><Space>", 0, "2", "30", "kavotia.dat"},
    {"down_on_file_does_nothing", {}, "<Down><Down><Down><Up><Space>", 1, "1", "31", "kavotia.dat"},
    {"left_and_right_do_nothing", {}, "<Left><Right><Down><Right><Left><Space>", 1, "1", "31",
     "kavotia.dat"},
    {"marker_on_file", {}, "<Down><Down>", 2, "1", "30", "kavotia.dat"},
    {"new_path_typed", {}, "<Down><Down><Space>abc.dat<Enter>", 2, "1", "30", "abc.dat"},
    {"new_path_left_with_esc", {}, "<Down><Down><Space>xyz.dat<Esc>", 2, "1", "30", "kavotia.dat"},
    {"empty_path", {}, "<Down><Down><Space><Enter>", 2, "1", "30", ""},
    {"short_path_over_long_one", {"-l" + OLD_PATH}, "<Down><Down><Space>ab<Enter>", 2, "1", "30",
     "ab"},
    {"esc_over_long_path_keeps_it", {"-l" + OLD_PATH}, "<Down><Down><Space>" + TYPED_60 + "<Esc>", 2,
     "1", "30", OLD_PATH},
    {"long_path_shows_its_end", {"-l" + LONG_PATH}, "", 0, "1", "30", "..." + tail(LONG_PATH, 39)},
    {"path_of_42_shown_whole", {"-l" + std::string(42, 'r')}, "", 0, "1", "30", std::string(42, 'r')},
    {"path_of_43_shortened", {"-l" + std::string(42, 'r') + "s"}, "", 0, "1", "30",
     "..." + std::string(38, 'r') + "s"},
    {"typed_line_keeps_48_characters", {}, "<Down><Down><Space>" + TYPED_60 + "<Enter>", 2, "1", "30",
     "..." + tail(TYPED_60.substr(0, 48), 39)},
};
// clang-format on

void PrintTo(const settings_case& c, std::ostream* os) { *os << c.name; }

class StartScreenSettings : public ::testing::TestWithParam<settings_case> {};

// The script ends on the start screen: the game waits for one more key
// there and stops, and the last screen is the start screen as it stood.
TEST_P(StartScreenSettings, ShowsTheSettings) {
    const settings_case& c = GetParam();
    const play_result p = play_game("", 1, c.keys, c.args);
    EXPECT_EQ(p.game.status, 3) << p.game.err;
    const std::string screen = last_screen(p.game.screen_log);
    EXPECT_EQ(screen_row(screen, WAIT_ROW), setting(c.selected == 0, "Wait: " + c.wait)) << screen;
    EXPECT_EQ(screen_row(screen, DAYS_ROW), setting(c.selected == 1, "Days: " + c.days)) << screen;
    // "%-20s" pads the path with blanks, which the log drops.
    std::string file = setting(c.selected == 2, "File: " + c.file);
    while (file.back() == ' ') file.pop_back();
    EXPECT_EQ(screen_row(screen, FILE_ROW), file) << screen;
    // Nothing of a long entry is left below the File line or past its end.
    EXPECT_EQ(screen_row(screen, FILE_ROW + 1), "") << screen;
    EXPECT_EQ(screen_row(screen, PROMPT_ROW), std::string(20, ' ') + "-- Space to Select, Enter to Start --");
}

INSTANTIATE_TEST_SUITE_P(Keys, StartScreenSettings, ::testing::ValuesIn(SETTINGS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// While a path is typed: the File line is blank from column 36 to 78 (no
// tail of the old path), and the typed text stands there.
TEST(StartScreenPath, OldPathBlankedBeforeTheEntry) {
    const play_result p = play_game("", 1, "<Down><Down><Space>new", {"-l" + OLD_PATH});
    EXPECT_EQ(p.game.status, 3);
    const std::string screen = last_screen(p.game.screen_log);
    EXPECT_EQ(screen_row(screen, FILE_ROW), std::string(30, ' ') + "File: new");
}

// Leaving with Enter hands the settings to the game: the set-up screen
// loads the roster named on the start screen (here one that is missing, so
// the run ends there with status 0 and the report).
struct leave_case {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    std::string message;  // what the roster loader prints
    int days_total;
};

// clang-format off
const leave_case LEAVE_CASES[] = {
    {"enter_on_wait", {"-lmissing.dat"}, "<Enter>", "Error: missing.dat can't be found.", 30},
    {"enter_on_days", {"-lmissing.dat"}, "<Down><Enter>", "Error: missing.dat can't be found.", 30},
    {"enter_on_file", {"-lmissing.dat"}, "<Down><Down><Enter>", "Error: missing.dat can't be found.",
     30},
    {"ctrl_enter_starts", {"-lmissing.dat"}, "<C-Enter>", "Error: missing.dat can't be found.", 30},
    {"days_chosen", {"-lmissing.dat", "-d59"}, "<Down><Space><Space><Space><Enter>",
     "Error: missing.dat can't be found.", 11},
    {"typed_path_used", {}, "<Down><Down><Space>none.dat<Enter><Enter>",
     "Error: none.dat can't be found.", 30},
    {"empty_path_used", {}, "<Down><Down><Space><Enter><Enter>", "Error:  can't be found.", 30},
    {"typed_path_of_48", {}, "<Down><Down><Space>" + TYPED_60 + "<Enter><Enter>",
     "Error: " + TYPED_60.substr(0, 48) + " can't be found.", 30},
    {"path_after_esc_kept", {"-lmissing.dat"}, "<Down><Down><Space>other.dat<Esc><Enter>",
     "Error: missing.dat can't be found.", 30},
};
// clang-format on

void PrintTo(const leave_case& c, std::ostream* os) { *os << c.name; }

class StartScreenLeave : public ::testing::TestWithParam<leave_case> {};

TEST_P(StartScreenLeave, EnterStartsWithTheSettings) {
    const leave_case& c = GetParam();
    const play_result p = play_game("", 1, c.keys, c.args);
    EXPECT_EQ(p.game.status, 0) << p.game.err;
    const std::string screen = last_screen(p.game.screen_log);
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    // The start screen is gone: the picture and the settings with it.
    EXPECT_EQ(screen.find("Wait:"), std::string::npos) << screen;
    EXPECT_EQ(screen.find('#'), std::string::npos) << screen;
    ASSERT_TRUE(p.report.valid) << p.game.report;
    EXPECT_EQ(p.report.top.at("exit_status"), 0);
    EXPECT_EQ(p.report.top.at("days_total"), c.days_total);
}

INSTANTIATE_TEST_SUITE_P(Keys, StartScreenLeave, ::testing::ValuesIn(LEAVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Esc leaves the program from the start screen, whichever setting is
// selected and whatever was changed: status 1, the whole screen blank.
TEST(StartScreenEsc, LeavesWithStatusOne) {
    for (const std::string keys :
         {"<Esc>", "<Down><Space><Esc>", "<Down><Down><Esc>", "<Down><Down><Space>abc<Esc><Esc>"}) {
        SCOPED_TRACE(keys);
        const play_result p = play_game("", 1, keys);
        EXPECT_EQ(p.game.status, 1);
        const std::string screen = last_screen(p.game.screen_log);
        EXPECT_EQ(screen.find_first_not_of('\n'), std::string::npos) << screen;
        ASSERT_TRUE(p.report.valid);
        EXPECT_EQ(p.report.top.at("exit_status"), 1);
        EXPECT_TRUE(p.report.candidates.empty());
    }
}

// The title picture stands above the settings; without the picture file
// the title area stays blank and the screen works all the same.
TEST(StartScreenPicture, TitleShownWhenThePictureFileIsThere) {
    const play_result with = play_game("", 1, "");
    std::string title_rows;
    for (int row = 0; row < WAIT_ROW; ++row) title_rows += screen_row(with.blocks.at(0), row);
    EXPECT_NE(title_rows.find('#'), std::string::npos) << with.blocks.at(0);

    const game_result without = run_game_binary({"--seed=1", "--keys=<Space><Enter>"}, temp_dir());
    EXPECT_EQ(without.status, 0);
    const std::vector<std::string> blocks = screens(without.screen_log);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].find('#'), std::string::npos) << blocks[1];
    EXPECT_EQ(screen_row(blocks[1], WAIT_ROW), setting(true, "Wait: 2"));
    EXPECT_NE(last_screen(without.screen_log).find("Error: kavotia.dat can't be found."), std::string::npos);
}

}  // namespace
