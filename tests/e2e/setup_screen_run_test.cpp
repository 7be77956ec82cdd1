// The set-up screen, run headless: its lines, its keys, and the ends of a
// roster that cannot be used.
#include <gtest/gtest.h>

#include <string>

#include "support/game_run.h"

namespace {

const std::string ROSTERS = std::string(FIXTURE_DIR) + "/rosters/";

// The screen at which the set-up screen first waits for a key.
std::string setup_screen(const game_result& r) {
    for (const std::string& s : screens(r.screen_log))
        if (s.starts_with("-- Set up candidates")) return s;
    return "";
}

}  // namespace

TEST(SetupScreen, ListsEveryCandidateWithItsTraits) {
    game_result r = run_game_binary({"--seed=1", "--keys=<Enter>", "-l" + ROSTERS + "three.dat"});
    EXPECT_EQ(r.status, 3);  // the keys ran out on the set-up screen
    const std::string screen = setup_screen(r);
    EXPECT_EQ(screen_row(screen, 0), "-- Set up candidates(Spc:MAN/COM, Enter:OK) --");
    EXPECT_EQ(screen_row(screen, 1), "");
    EXPECT_EQ(screen_row(screen, 2),
              ">[COM]Ambrose    Intellect 82Attraction 35    Income 40     Youth 20Conscience 9");
    // A name of 12 characters pushes its line on by two: the conscience
    // runs into the next row, whose line covers it.
    EXPECT_EQ(screen_row(screen, 3),
              " [COM]Bellamy-Long Intellect  5Attraction100    Income -7     Youth  3Conscience");
    EXPECT_EQ(screen_row(screen, 4),
              " [COM]Cy         Intellect  1Attraction  2    Income  3     Youth  4Conscience10");
    EXPECT_EQ(screen_row(screen, 5), "");
    // Before it, the loader announced each candidate.
    std::vector<std::string> all = screens(r.screen_log);
    bool announced = false;
    for (const std::string& s : all)
        announced |= screen_row(s, 0) == "Ambrose...OK" && screen_row(s, 1) == "Bellamy-Long...OK" &&
                     screen_row(s, 2) == "Cy...OK";
    EXPECT_TRUE(announced);
}

TEST(SetupScreen, SpaceTogglesArrowsMoveAndStopAtTheEnds) {
    // Space on the first; down past the last; Space three times there; up
    // past the first; Space again; Ctrl+Enter.
    game_result r = run_game_binary(
        {"--seed=1", "--keys=<Enter><Space><Down><Down><Down><Space><Space><Space><Up><Up><Up><Up><Space><C-Enter>",
         "-l" + ROSTERS + "three.dat"});
    EXPECT_EQ(r.status, 3);  // the person's turn waits for keys
    EXPECT_EQ(report_numbers(r.report, "is_human"), (std::vector<int>{0, 0, 1}));
    std::vector<std::string> all = screens(r.screen_log);
    auto marked = [&](int index) {
        std::string rows;
        for (int row = 2; row <= 4; ++row) rows += screen_row(all[index], row).substr(0, 6) + "|";
        return rows;
    };
    // Screen 1 is the start screen; 2..4 the three candidates announced.
    ASSERT_GE(all.size(), 18u);
    EXPECT_EQ(marked(4), ">[COM]| [COM]| [COM]|");
    EXPECT_EQ(marked(5), ">[MAN]| [COM]| [COM]|");
    EXPECT_EQ(marked(6), " [MAN]|>[COM]| [COM]|");
    EXPECT_EQ(marked(7), " [MAN]| [COM]|>[COM]|");
    EXPECT_EQ(marked(8), " [MAN]| [COM]|>[COM]|");
    EXPECT_EQ(marked(9), " [MAN]| [COM]|>[MAN]|");
    EXPECT_EQ(marked(10), " [MAN]| [COM]|>[COM]|");
    EXPECT_EQ(marked(11), " [MAN]| [COM]|>[MAN]|");
    EXPECT_EQ(marked(14), ">[MAN]| [COM]| [MAN]|");
    EXPECT_EQ(marked(15), ">[MAN]| [COM]| [MAN]|");
    EXPECT_EQ(marked(16), ">[COM]| [COM]| [MAN]|");
    // Then the screen is blank and the first day begins.
    EXPECT_TRUE(screen_row(all[17], 0).starts_with("== 1. day =="));
}

TEST(SetupScreen, ASingleCandidateDoesNotMove) {
    game_result r =
        run_game_binary({"--seed=1", "--keys=<Enter><Down><Up><Space><Enter>", "-l" + ROSTERS + "solo.dat"});
    EXPECT_EQ(r.status, 3);
    std::vector<std::string> all = screens(r.screen_log);
    ASSERT_GE(all.size(), 6u);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(screen_row(all[i], 2).substr(0, 6), ">[COM]") << i;
    EXPECT_EQ(screen_row(all[5], 2).substr(0, 6), ">[MAN]");
    EXPECT_EQ(report_numbers(r.report, "is_human"), (std::vector<int>{1}));
}

TEST(SetupScreen, ARosterThatCannotBeUsedEndsTheRunWithStatusZero) {
    // clang-format off
    struct Case {
        const char* what;
        std::string path;
        std::vector<std::string> rows;  // the screen at the end, from row 0
        std::string err;                // the line naming the file, the line and the field
    } cases[] = {
        {"a missing file", "no-such.dat", {"", "Error: no-such.dat can't be found."},
         "kavotia: no-such.dat: the roster can't be found\n"},
        {"a broken record", ROSTERS + "broken.dat", {"Ambrose...OK", "Corvina...OK", "File Read Error"},
         "kavotia: " + ROSTERS + "broken.dat:3: no income after the attraction\n"},
        {"nothing but comments", ROSTERS + "comments_only.dat", {""},
         "kavotia: " + ROSTERS + "comments_only.dat: no candidate in it\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game_result r = run_game_binary({"--seed=2", "--keys=<Enter>", "-l" + c.path});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        const std::string last = last_screen(r.screen_log);
        for (size_t row = 0; row < c.rows.size(); ++row)
            EXPECT_EQ(screen_row(last, static_cast<int>(row)), c.rows[row]);
        EXPECT_EQ(screen_row(last, static_cast<int>(c.rows.size())), "");
        EXPECT_NE(r.report.find("\"exit_status\": 0"), std::string::npos);
        EXPECT_NE(r.report.find("\"candidates\": []"), std::string::npos);
        EXPECT_NE(r.report.find("\"winner\": null"), std::string::npos);
    }
}

TEST(SetupScreen, TheDefaultRosterLoads) {
    game_result r = run_game_binary({"--seed=1", "--keys=<Enter>"});
    const std::string screen = setup_screen(r);
    int lines = 0;
    for (int row = 2; row <= 9; ++row) {
        std::string line = screen_row(screen, row);
        // Every line fills columns 1 to 79: names of at most 10 characters.
        EXPECT_EQ(line.size(), 80u) << line;
        EXPECT_EQ(line.substr(1, 5), "[COM]");
        lines += line.size() == 80;
    }
    EXPECT_EQ(lines, 8);
    EXPECT_EQ(screen_row(screen, 10), "");
}
