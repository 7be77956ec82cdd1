// What --display=text says, screen by screen, against what it said when it
// was last read by hand (tests/fixtures/spoken): the start screen, the
// set-up, a person's turn, Information on oneself, every question, the
// refusals, the survey, the vote and the winner, each read as a person
// reads it. After a change meant to alter them, run the tests with
// KAVOTIA_UPDATE_GOLDEN=1 to write the new files, and read the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

const std::string SPOKEN = std::string(FIXTURE_DIR) + "/spoken/";

struct spoken_case {
    const char* name;
    std::vector<std::string> args;
};

// One person (Ambrose) among the computer's seven.
const std::vector<spoken_case> CASES = {
    // Information on himself, a speech refused, a scandal, Employ, Car, a
    // speech, a bribe refused, Poster, then rest to the vote.
    {"every_command",
     {"--seed=3", "-d15", "-w0",
      "--keys="
      "<Enter><Space><Enter><Enter><Enter>x<Down><Enter><Right><Down><Down><Enter>"
      "<Down><Enter><Down><Down><Enter>3<Enter><Down><Down><Down><Enter>1<Enter>"
      "<Down><Enter><Enter><Right><Down><Down><Down><Enter><Right><Enter>5<Enter>"
      "<Right><Down><Enter><Right><Down><Enter>x<Right><Down><Enter><Right><Down><Enter>"
      "<Right><Down><Enter><Right><Down><Enter><Right><Down><Enter><Right><Down><Enter>"
      "<Right><Down><Enter><Right><Down><Enter>xx"}},
    // A bribe taken, then rest.
    {"bribe",
     {"--seed=3", "-d11", "-w0",
      "--keys="
      "<Enter><Space><Enter><Right><Down><Down><Down><Enter>10<Enter><Right><Down><Enter>"
      "<Right><Down><Enter><Right><Down><Enter><Right><Down><Enter>x<Right><Down><Enter>"
      "<Right><Down><Enter><Right><Down><Enter><Right><Down><Enter><Right><Down><Enter>"
      "<Right><Down><Enter>xx"}},
    // The computer's campaign shown (-s): every turn's actions, one
    // candidate's after another's alike.
    {"computer_shown", {"--seed=3", "-d2", "-w0", "-s", "--keys=<Enter><Enter>xxx"}},
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(SpokenScreens, EachScreenIsSaidAsWhenLastReadByHand) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the text display comes with the terminal's module";
#endif
    for (const spoken_case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back("--display=text");
        const game_result r = run_game_binary(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string path = SPOKEN + c.name + ".txt";
        if (std::getenv("KAVOTIA_UPDATE_GOLDEN") != nullptr) {
            write_file(path, r.out);
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(text_difference(read_file(path), r.out), "") << path;
    }
}

TEST(SpokenScreens, APersonsTurnSaysTheMenuInTheArrowsOrderAndEveryFigureOfThePanel) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the text display comes with the terminal's module";
#endif
    const game_result r = run_game_binary([] {
        std::vector<std::string> args = CASES[0].args;
        args.push_back("--display=text");
        return args;
    }());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> said = lines_of(r.out);
    const std::vector<std::string> menu = {"> Information", "Speech(PWR10-30)",      "Employ",      "Car", "Poster",
                                           "Rest",          "Scandal(PWR50, MNY50)", "Bribe(PWR50)"};
    const char* const labels[] = {"Intellect ", "Attraction ", "Income ", "Youth ",  "Money ",
                                  "Car ",       "Campaigner ", "Poster ", "Stamina "};
    int turns = 0;
    for (size_t i = 0; i + 1 < said.size(); ++i) {
        if (said[i] != "Ambrose's Turn" || said[i + 1] != "> Information") continue;
        ++turns;
        SCOPED_TRACE("the turn said at line " + std::to_string(i + 1));
        ASSERT_GE(said.size(), i + 1 + menu.size() + 2 + 9);
        for (size_t k = 0; k < menu.size(); ++k) EXPECT_EQ(said[i + 1 + k], menu[k]);
        size_t at = i + 1 + menu.size();
        EXPECT_EQ(said[at], "- Candidate Data -");
        EXPECT_EQ(said[at + 1], "Ambrose");
        for (size_t k = 0; k < 9; ++k) {
            const std::string& figure = said[at + 2 + k];
            EXPECT_EQ(figure.rfind(labels[k], 0), 0u) << figure;
            const std::string value = figure.substr(std::string(labels[k]).size());
            EXPECT_FALSE(value.empty());
            EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << figure;
        }
    }
    // Every day of the fifteen but the confined ones has at least one.
    EXPECT_GE(turns, 15);
}

}  // namespace
