// The transcript: each screen read by its regions, whole at a wait for a
// key, what is new at a wait for ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/transcript.h"
#include "campaign/campaign.h"

namespace {

using lines = std::vector<std::string>;

// A screen of 25 rows with these rows (row, text) put in.
std::string screen(const std::vector<std::pair<int, std::string>>& rows) {
    // Rows not named stay empty. A row must be from 0 to 24, since the index is not checked, and a
    // later pair for the same row replaces the earlier.
    std::vector<std::string> all(25);
    for (const auto& [row, text] : rows) all[static_cast<size_t>(row)] = text;
    std::string out;
    for (const std::string& r : all) out += r + "\n";
    return out;
}

// A person's turn: the header, whose turn, the menu (its marker on
// `marked`, 0..7, or none) and the panel's first figures.
std::vector<std::pair<int, std::string>> turn(int marked, const std::string& money = " 95") {
    // The entries run down the first column and then down the second: 0 to 3 on the left, 4 to 7
    // on the right.
    const char* entries[8] = {"Information", "Speech(PWR10-30)",      "Employ",      "Car", "Poster",
                              "Rest",        "Scandal(PWR50, MNY50)", "Bribe(PWR50)"};
    std::vector<std::pair<int, std::string>> rows = {
        {0, "== 3. day ==   Clouds                                 |   - Candidate Data -"},
        {2, "Ann's Turn                                             |      Ann"},
    };
    const char* panel[4] = {"|     Money", "|       Car", "|   Stamina", "|    Poster"};
    // The null stands for the money, which the caller may choose. The figures are three characters
    // wide, so "100" touches its label and the screen reads "Stamina100"; the transcript has to
    // part them.
    const char* values[4] = {nullptr, "  0", "100", "  5"};
    for (int r = 0; r < 4; ++r) {
        // The row is 55 blanks wide, so the panel's bar lands in column 55, under the one in the
        // header.
        std::string row(55, ' ');
        for (int column = 0; column < 2; ++column) {
            const int i = column * 4 + r;
            std::string entry = std::string(i == marked ? ">" : " ") + entries[i];
            // Replacing as many characters as the entry has keeps the row's width, and with it the
            // bar's column. Entry 5 is in column 1, row 1: it starts at screen column 21 of screen
            // row 5.
            row.replace(static_cast<size_t>(1 + 20 * column), entry.size(), entry);
        }
        rows.push_back({4 + r, row + panel[r] + (values[r] ? values[r] : money.c_str())});
    }
    return rows;
}

TEST(Transcript, AKeyWaitSaysTheWholeScreenInReadingOrderAndThenWhatMoved) {
    // The steps build on each other: what each one wants depends on the screens before it, so they
    // cannot be reordered or run alone.
    struct Step {
        const char* what;
        int16_t shown;
        bool key_wait;
        std::vector<std::pair<int, std::string>> rows;
        lines want;
    };
    // The left side is read to its end before the panel, although both share rows. The menu goes
    // down each column, the marker gets a blank after it, and the gap between a label and its
    // figure becomes one blank.
    const lines whole = {
        "== 3. day ==", "Clouds",   "Ann's Turn", "> Information",         "Speech(PWR10-30)", "Employ",
        "Car",          "Poster",   "Rest",       "Scandal(PWR50, MNY50)", "Bribe(PWR50)",     "- Candidate Data -",
        "Ann",          "Money 95", "Car 0",      "Stamina 100",           "Poster 5"};
    // clang-format off
    const std::vector<Step> steps = {
        {"a turn: the day, whose turn, the menu down each column, every figure", SHOWN_TURN, true, turn(0), whole},
        {"the marker moved down: the choice", SHOWN_TURN, true, turn(1), {"> Speech(PWR10-30)"}},
        {"and right, into the second column", SHOWN_TURN, true, turn(5), {"> Rest"}},
        {"a figure the same as before is said again at a new screen", SHOWN_QUESTION, true,
         {{0, "== 3. day ==   Clouds                                 |   - Candidate Data -"},
          {4, "(Max 4 )"}, {5, "How many do you rent?($20/car)"}},
         {"== 3. day ==", "Clouds", "(Max 4 )", "How many do you rent?($20/car)", "- Candidate Data -"}},
        {"digits typed: the digits", SHOWN_QUESTION, true,
         {{0, "== 3. day ==   Clouds                                 |   - Candidate Data -"},
          {4, "(Max 4 )"}, {5, "How many do you rent?($20/car)3"}},
         {"3"}},
        {"a message at a wait for ticks: what is new alone", SHOWN_MESSAGE, false,
         {{0, "== 3. day ==   Clouds                                 |   - Candidate Data -"},
          {6, "You created a great sensation !"}},
         {"You created a great sensation !"}},
        {"the same turn again after it: whole, its figures too", SHOWN_TURN, true, turn(0), whole},
    };
    // clang-format on
    app::transcript t;
    // One transcript goes through all the steps, as it has to remember what it said last. A failed
    // step is named by its description and the rest still run.
    for (const Step& s : steps) EXPECT_EQ(t.next(screen(s.rows), nullptr, {}, s.shown, s.key_wait), s.want) << s.what;
}

TEST(Transcript, TheStartScreenSaysItsSettingsThenAPathRunOnThenItsKeys) {
    app::transcript t;
    // The start screen has no panel, so its rows are read across their full width. The arrow
    // before the chosen setting is said as "> ", and the path's second row stays a line of its
    // own.
    const std::string start = screen({{20, "                            =>Wait: 1"},
                                      {21, "                              Days: 30"},
                                      {22, "                              File: /home/ann/rosters/a-very-long-name-of"},
                                      {23, "-mine.dat"},
                                      {24, "                    -- Space to Select, Enter to Start --"}});
    EXPECT_EQ(t.next(start, nullptr, {}, SHOWN_START, true),
              (lines{"> Wait: 1", "Days: 30", "File: /home/ann/rosters/a-very-long-name-of", "-mine.dat",
                     "-- Space to Select, Enter to Start --"}));
}

TEST(Transcript, AtAWaitForTicksALineDrawnAgainIsSaidAgain) {
    // One computer candidate's "Car" after another's, on the work area
    // cleared and drawn again: its row's stamp tells it is new.
    uint64_t stamps[25] = {};
    app::transcript t;
    // Only the name varies, so "Car" and the cold are the same text in each call and the stamps
    // alone can tell them apart.
    auto at = [&](const char* name) {
        return screen({{2, std::string(name) + "'s Turn"}, {4, "Car"}, {6, "Ann got a cold ..."}});
    };
    EXPECT_EQ(t.next(at("Bob"), nullptr, {}, SHOWN_DAY, false, stamps),
              (lines{"Bob's Turn", "Car", "Ann got a cold ..."}));
    // Rows 2 and 4 count as drawn again while row 6 keeps its 0. So "Car" is said a second time
    // with its text unchanged.
    stamps[2] = stamps[4] = 1;
    EXPECT_EQ(t.next(at("Cy"), nullptr, {}, SHOWN_DAY, false, stamps), (lines{"Cy's Turn", "Car"}))
        << "the cold, not drawn again, is not said again";
    // Neither text nor stamps have moved since the last call, so an empty list is due.
    EXPECT_EQ(t.next(at("Cy"), nullptr, {}, SHOWN_DAY, false, stamps), lines{}) << "nothing new";
}

TEST(Transcript, AChartIsSaidAsEachCandidatesNameAndNumber) {
    app::transcript t;
    // The names are in the order of the chart's columns, left to right.
    const std::vector<std::string> names{"Ann", "Bob"};
    // The numbers stand on row 1 and the names far below on row 24, so reading row by row would
    // part each candidate from the figure.
    const std::string chart =
        screen({{0, "    Points     Points"},
                {1, "  45000     105000"},
                {10, "   ###       ###"},
                {12, "                                                                      = PRESS ="},
                {24, " Ann       Bob"}});
    // The heading is said once though it is drawn over each column, the bars are left out, and the
    // prompt comes last.
    EXPECT_EQ(t.next(chart, nullptr, names, SHOWN_CHART, true),
              (lines{"Points:", "Ann 45000", "Bob 105000", "= PRESS ="}));
    const std::string count = screen(
        {{0, "  --Votes----Votes--"}, {1, "  60000     90000"}, {10, "   ###       ###"}, {24, " Ann       Bob"}});
    // This is a wait for ticks, where other screens say only what is new; here the unchanged names
    // are said again with their numbers. The dashes around the heading are dropped.
    EXPECT_EQ(t.next(count, nullptr, names, SHOWN_CHART, false), (lines{"Votes:", "Ann 60000", "Bob 90000"}))
        << "a chart that changed is said whole";
    EXPECT_EQ(t.next(count, nullptr, names, SHOWN_CHART, false), lines{}) << "and once";
}

}  // namespace
