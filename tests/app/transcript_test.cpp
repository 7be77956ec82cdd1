// The transcript: what is new on the text grid at each wait, as lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/transcript.h"

namespace {

using lines = std::vector<std::string>;

// A screen of 25 rows with these rows (row, text) put in.
std::string screen(const std::vector<std::pair<int, std::string>>& rows) {
    // Rows not named stay empty, and all 25 are written, each closed by a newline, so text stays
    // at its row number. A row must lie in 0..24, as the index is not checked; a row given twice
    // keeps its last text.
    std::vector<std::string> all(25);
    for (const auto& [row, text] : rows) all[static_cast<size_t>(row)] = text;
    std::string out;
    for (const std::string& r : all) out += r + "\n";
    return out;
}

// One transcript reads all the steps, so what a step wants depends on the screens before it.
// Adding or reordering steps changes what the later ones must expect.
TEST(Transcript, SaysWhatIsNewAndOnlyThat) {
    struct Step {
        const char* what;
        std::vector<std::pair<int, std::string>> rows;
        // In reading order, left to right and then down. The marker comes out with one space after
        // it, and the two spaces inside "Car  0" do not part it.
        lines want;
    };
    // clang-format off
    const std::vector<Step> steps = {
        {"a menu, its phrases apart, the divider parting them from the panel",
         {{4, " >Information         Poster                           |     Money100"},
          {5, "  Speech(PWR10-30)    Rest                             |       Car  0"}},
         {"> Information", "Poster", "Money100", "Speech(PWR10-30)", "Rest", "Car  0"}},
        {"the same screen again: nothing",
         {{4, " >Information         Poster                           |     Money100"},
          {5, "  Speech(PWR10-30)    Rest                             |       Car  0"}},
         {}},
        {"the marker moved: the choice it is on, and not the one it left",
         {{4, "  Information         Poster                           |     Money100"},
          {5, " >Speech(PWR10-30)    Rest                             |       Car  0"}},
         {"> Speech(PWR10-30)"}},
        {"a question, then digits typed at it",
         {{4, "How many do you rent?($20/car)"}}, {"How many do you rent?($20/car)"}},
        {"the digits alone", {{4, "How many do you rent?($20/car)12"}}, {"12"}},
        {"a message over a cleared area", {{6, "You created a great sensation !"}},
         {"You created a great sensation !"}},
    };
    // clang-format on
    app::transcript t;
    // An unchanged row says nothing, and a row that only grew says just its new tail: "12" after
    // the question.
    for (const Step& s : steps) EXPECT_EQ(t.next(screen(s.rows), nullptr, {}), s.want) << s.what;
}

// The names stand on row 24 and the numbers on row 1, and they come out paired from left to right.
// The repeated heading is said once with a colon, and the bars of # give no line.
TEST(Transcript, AChartIsSaidAsEachCandidatesNameAndNumber) {
    app::transcript t;
    const std::vector<std::string> names{"Ann", "Bob"};
    const std::string chart = screen(
        {{0, "    Points     Points"}, {1, "  45000     105000"}, {10, "   ###       ###"}, {24, " Ann       Bob"}});
    EXPECT_EQ(t.next(chart, nullptr, names), (lines{"Points:", "Ann 45000", "Bob 105000"}));
    EXPECT_EQ(t.next(chart, nullptr, names), lines{}) << "said once";
    // Names, bars and their rows are as before; only the heading, the numbers and the message are
    // new. The names must still be said again, because a number alone would not tell whose it is.
    const std::string vote = screen({{0, "  --Votes----Votes--"},
                                     {1, "  60000     90000"},
                                     {10, "   ###       ###"},
                                     {12, "                                Bob has been elected !"},
                                     {24, " Ann       Bob"}});
    EXPECT_EQ(t.next(vote, nullptr, names), (lines{"Votes:", "Ann 60000", "Bob 90000", "Bob has been elected !"}));
}

}  // namespace
