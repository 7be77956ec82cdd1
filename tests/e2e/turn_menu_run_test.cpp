// A person's turn, played headless: every entry of the menu on its edges
// (the checks that refuse it, the maxima of the questions, the outcomes),
// the candidate panel, the lists of candidates and the quit question, each
// seen on the screen log and in the report.
//
// A case plays a small roster up to the menu it is about (the prefix), in a
// state that a seed brings about; the first such seed is looked for from 1
// up, so the case is the same on every run. The same seed and prefix, ended
// there with Esc and Y, give the state before the command.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "support/game_run.h"
#include "screens/screens.h"
#include "support/play_game.h"
#include "toolkit/display.h"
#include "toolkit/screen.h"

namespace {

using namespace keys;
using fields = std::map<std::string, long>;

// A row of the work area (columns 0 to 52) as the log shows it.
std::string work_row(const std::string& screen, int row) {
    // Trailing spaces go, so an expected row is written without padding and is compared whole: a
    // text left over from an earlier screen would make the row differ.
    std::string line = screen_row(screen, row).substr(0, 53);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The panel's part of a row, from column 59.
std::string panel_row(const std::string& screen, int row) {
    const std::string line = screen_row(screen, row);
    // A row of 59 characters or fewer has nothing in the panel and gives an empty string. The size
    // is tested first because substr throws when its start lies past the end.
    return line.size() > 59 ? line.substr(59) : std::string();
}

// A row put together from pieces at their columns.
std::string row_of(const std::vector<std::pair<int, std::string>>& pieces) {
    std::string line;
    for (const auto& [col, text] : pieces) {
        // The line is padded with spaces up to the piece's column, since replace throws when its
        // position is past the end. With {1, ">"}, {2, "Information"}, {22, "Poster"} the line
        // grows to 2, then 13 characters, is padded to 22 and ends at 28. A piece that starts
        // inside the line overwrites what stands there.
        if (line.size() < static_cast<size_t>(col)) line.resize(col, ' ');
        line.replace(col, text.size(), text);
    }
    return line;
}

// A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One expected row of the screen log. The test looks for these in order, a later screen for each,
// unless the entry is marked as being on the same screen as the one before it.
struct shown {
    int row;
    std::string text;   // the whole work-area row
    bool same = false;  // on the same screen as the row before, not a later one
};
// Stands as the third value of a shown entry, where a bare true would tell the reader nothing.
constexpr bool SAME = true;

// What play_case hands to the checks: two runs of one seed that part only after the prefix, so a
// difference between their reports comes from the action.
struct turn_run {
    // Stays -1 when no seed brings about the state; the test stops on that before it reads
    // anything else here.
    int seed = -1;
    // The run ended at the menu, and the run that goes on with the case's action.
    play_result before, after;
    int start = 0;  // the screen of the menu the case is about
};

// One case of the table. The entries in turn_cases() are filled by position, so a new field in the
// middle would shift the values of every entry.
struct turn_case {
    const char* name;
    std::string roster;
    std::vector<std::string> args;
    std::string prefix;                               // up to the menu
    // Called for each seed whose prefix run ended as expected, with no test for null: a case that
    // takes any state must still give a function that returns true.
    std::function<bool(const report_view&)> state;    // of that menu, to find the seed
    std::string action;                               // the command, then a quit
    // May be null. Otherwise it picks the seed by how the action turned out, which lets a case fix
    // one result of a command that depends on chance.
    std::function<bool(const report_view&)> outcome;  // of the whole run, when it matters
    std::vector<shown> shows;                         // work-area rows, in order
    // Looked for from the case's menu on, so the same text shown while the prefix was played does
    // not count.
    std::vector<std::string> absent;                  // texts never seen after the menu
    std::function<void(const turn_run&)> check;       // the report, and anything else
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by its name in a
// failure, in place of the raw bytes of the struct.
void PrintTo(const turn_case& c, std::ostream* os) { *os << c.name; }

// Tries the seeds 1 to 400 in order and returns the first that satisfies both state and outcome.
// The second run is made only for a seed whose first run reached the state, so an unsuitable seed
// usually costs one run.
turn_run play_case(const turn_case& c) {
    turn_run r;
    for (int seed = 1; seed <= 400; ++seed) {
        play_result before = play_game(c.roster, seed, c.prefix + QUIT, c.args);
        // The quit at the end of the prefix makes the exit status 1; any other status means the
        // keys did not lead to the menu. The order of the tests matters: state reads fields of the
        // report with at(), so it is asked only once the report is known to be valid.
        if (before.game.status != 1 || !before.report.valid || !c.state(before.report)) continue;
        play_result after = play_game(c.roster, seed, c.prefix + c.action, c.args);
        // The state was right but chance went the other way, so the search goes on with the next
        // seed.
        if (c.outcome && !c.outcome(after.report)) continue;
        r.seed = seed;
        // Moved before start is worked out, which reads the screens from r.before. With 10 screens
        // in the prefix run, start is 7; the same index serves in the longer run, since both begin
        // with the same seed and keys.
        r.before = std::move(before);
        r.after = std::move(after);
        // The prefix run's last screens: the menu, the quit question, the end.
        r.start = static_cast<int>(r.before.blocks.size()) - 3;
        return r;
    }
    // No seed fitted: seed is still -1 and both runs are empty.
    return r;
}

// The index is the candidate's place in the roster, from 0. The result refers into the report,
// which has to outlive it.
const fields& person(const report_view& r, int i) { return r.candidates.at(i); }

// Nothing of any candidate changed: the command was refused or left.
void unchanged(const turn_run& r) {
    // The candidates are compared whole, so a change in any field that the report holds for them
    // fails the case.
    EXPECT_EQ(r.after.report.candidates, r.before.report.candidates);
    // For a lone candidate a spent turn also moves the day on, as the speech that goes from day 4
    // to day 5 shows; a refused command must leave it.
    EXPECT_EQ(r.after.report.top.at("day"), r.before.report.top.at("day"));
}

// The fields of candidate i that changed, and by how much.
fields changes(const turn_run& r, int i) {
    // Only fields that differ get into the result. Comparing it with an exact map therefore also
    // proves that no other field moved, and an empty result means nothing changed.
    fields out;
    for (const auto& [key, value] : person(r.after.report, i)) {
        // at() throws for a field that the earlier report lacks, so both reports must have the
        // same fields for the candidate.
        const long was = person(r.before.report, i).at(key);
        if (value != was) out[key] = value - was;
    }
    return out;
}

// Rosters: name, intellect, attraction, income, youth, conscience.
const std::string PAIR = "Alice,10,32767,0,20,5\nBob,10,32767,0,20,5\n";

// The top row of the menu with the marker on Information, where it stands whenever the menu comes
// up afresh. The tests use it as the sign that the menu is back.
const std::string MENU_ROW_4 = row_of({{1, ">"}, {2, "Information"}, {22, "Poster"}});
// The same row without a marker, as it reads while the quit question is open.
const std::string MENU_ROW_4_BARE = row_of({{2, "Information"}, {22, "Poster"}});

// Speech in Rain: day 1 a car, day 2 five campaigners, day 3 a rest that
// brings stamina to 100 + youth, day 4 the speech.
const std::string TO_DAY_4 = begin({0}) + CAR + number(1) + EMPLOY + number(5) + REST;

// True only if the whole plan of TO_DAY_4 worked out: the car was rented, all five campaigners
// came and money is left. Those are pinned so that a refused speech can be put down to stamina
// alone: youth -71 gives 29 and is refused, youth -70 gives 30 and is allowed.
bool rain_day_4(const report_view& r, long stamina) {
    const fields& a = person(r, 0);
    return r.top.at("day") == 4 && r.top.at("weather") == 3 && a.at("stamina") == stamina && a.at("cars") == 1 &&
           a.at("campaigners") == 5 && a.at("money") > 0;
}

// A campaign of 30 days to day 20: rests, and a key for the survey.
const std::string TO_DAY_20 = begin({0}) + repeat(REST, 15) + "<Space>" + repeat(REST, 4);

// The digits typed follow the question directly on row 5, so a case expects the question with,
// say, "12" appended to it.
const std::string QUESTION_EMPLOY = "How many do you employ?($5/person)";
const std::string QUESTION_CAR = "How many do you rent?($20/car)";
const std::string QUESTION_POSTER = "How many do you print?($2/poster)";

// Used both as a text that must appear when a bribe comes to light and as one that must not when
// it goes unnoticed.
const std::string CONFINED = "you must be confined at home for 7 days...";

// Each entry gives, in this order: name, roster, extra arguments, prefix, state, action, outcome,
// rows shown, texts absent, check. The nullptr that often follows the action means that any
// outcome will do. Many cases come in pairs on either side of a limit, such as money 48 and 50 for
// a scandal, so a limit that moves by a little shows up in one of the two.
std::vector<turn_case> turn_cases() {
    // clang-format off
    return {
        // ---- Speech ----
        {"speech_rain_stamina_29_refused", "Tester,10,32767,50,-71,10\n", {}, TO_DAY_4,
         [](const report_view& r) { return rain_day_4(r, 29); }, SPEECH + QUIT, nullptr,
         {{3, "it's impossible"}, {4, MENU_ROW_4}}, {"Performance"}, unchanged},
        {"speech_rain_stamina_30_allowed", "Tester,10,32767,50,-70,10\n", {}, TO_DAY_4,
         [](const report_view& r) { return rain_day_4(r, 30); }, SPEECH + "<Enter>" + QUIT, nullptr,
         {{4, row_of({{1, ">"}, {2, "Speech"}, {17, "Performance"}})}}, {"it's impossible"},
         [](const turn_run& r) {
             // The speech in rain takes all of the 30 stamina that the state asked for, which
             // makes 30 the least that is enough.
             const fields& a = person(r.after.report, 0);
             EXPECT_EQ(a.at("stamina"), 0);
             EXPECT_EQ(r.after.report.top.at("day"), 5);
             // Two cars' reach of five campaigners always gains when the
             // audience responds.
             const bool responded = a.at("speech_support") > person(r.before.report, 0).at("speech_support");
             // The message is chosen from what the report says, so the case holds whichever way
             // the seed falls, and fails if screen and report disagree.
             const std::string message =
                 responded ? "You created a great sensation !" : "There was no response...";
             const int at = find_screen(r.after.blocks, message, r.start);
             ASSERT_GE(at, 0);
             EXPECT_EQ(work_row(r.after.blocks[at], 6), message);
         }},
        {"speech_without_cars_refused", PAIR, {}, begin({0, 1}),
         [](const report_view&) { return true; }, SPEECH + QUIT, nullptr, {{3, "it's impossible"}},
         {"Performance"}, unchanged},
        {"speech_esc_in_the_choice", "Tester,10,32767,50,-70,10\n", {}, TO_DAY_4,
         [](const report_view& r) { return person(r, 0).at("stamina") == 30 && r.top.at("day") == 4; },
         SPEECH + "<Right><Esc>" + QUIT, nullptr,
         {{4, row_of({{1, ">"}, {2, "Speech"}, {17, "Performance"}})},
          {4, row_of({{2, "Speech"}, {16, ">"}, {17, "Performance"}})},
          {4, MENU_ROW_4}},
         {"sensation", "no response"}, unchanged},

        // ---- Employ, Car, Poster ----
        {"employ_money_4_only_esc_leaves", "Tester,10,32767,0,20,5\n", {}, begin({0}) + POSTER + number(48),
         [](const report_view& r) { return person(r, 0).at("money") == 4; },
         EMPLOY + "1<Enter><BS><Esc>" + QUIT, nullptr,
         {{4, "(Max 0 )"}, {5, QUESTION_EMPLOY, SAME}, {5, QUESTION_EMPLOY + "1"}, {5, QUESTION_EMPLOY + "1"},
          {5, QUESTION_EMPLOY + "1"}, {4, MENU_ROW_4}}, {},
         unchanged},
        {"employ_999_limit", "Tester,10,32767,999,20,5\n", {},
         begin({0}) + EMPLOY + number(20) + repeat(EMPLOY + number(199), 4) + EMPLOY + number(84),
         [](const report_view& r) {
             // The prefix employs 20 + 4 x 199 + 84 = 900 campaigners. Money of 999 would pay for
             // 199 more at $5, so the maximum of 99 on the screen comes from the limit of 999
             // campaigners and not from the money.
             return person(r, 0).at("campaigners") == 900 && person(r, 0).at("money") == 999;
         },
         EMPLOY + "999<Enter>" + EMPLOY + "1<Enter><Esc>" + QUIT, nullptr,
         {{4, "(Max 99 )"}, {5, QUESTION_EMPLOY + "99"}, {4, "(Max 0 )"}, {5, QUESTION_EMPLOY + "1"}},
         {"were insufficient."},
         [](const turn_run& r) { EXPECT_EQ(person(r.after.report, 0).at("campaigners"), 999); }},
        {"employ_some_did_not_come", "Alice,10,5,0,20,5\nBob,10,5,0,20,5\n", {}, begin({0, 1}),
         [](const report_view&) { return true; }, EMPLOY + number(10) + QUIT, nullptr,
         {{4, "(Max 20 )"}, {5, QUESTION_EMPLOY + "10"}}, {},
         [](const turn_run& r) {
             // The search starts at the case's menu and takes the first screen that has the
             // message; how many stayed away is read from that row.
             const int at = find_screen(r.after.blocks, " were insufficient.", r.start);
             ASSERT_GE(at, 0);
             const std::string line = work_row(r.after.blocks[at], 7);
             // stol reads the number at the start of the row and stops at the space. The row is
             // then built again from that number and compared, so that nothing else may stand in
             // it.
             const long missing = std::stol(line);
             EXPECT_EQ(line, std::to_string(missing) + " were insufficient.");
             EXPECT_GE(missing, 1);
             // All ten are paid for, 10 x 5 = 50, whether they come or not.
             fields expected{{"money", -50}};
             // With 3 missing, 7 campaigners are expected. With all 10 missing the figure does not
             // change, and changes() leaves such a field out, so it must not be in the expected
             // map either.
             if (missing < 10) expected["campaigners"] = 10 - missing;
             EXPECT_EQ(changes(r, 0), expected);
             EXPECT_TRUE(changes(r, 1).empty());
         }},
        {"employ_everyone_came", PAIR, {}, begin({0, 1}), [](const report_view&) { return true; },
         EMPLOY + number(12) + QUIT, nullptr, {{5, QUESTION_EMPLOY + "12"}}, {"were insufficient."},
         [](const turn_run& r) {
             // Twelve campaigners at $5 cost 60, and all twelve are added.
             EXPECT_EQ(changes(r, 0), (fields{{"money", -60}, {"campaigners", 12}}));
             // No pause: the screen after the last digit is Bob's menu.
             int last = -1;
             // Walks through every screen that shows the question with 12 typed and keeps the last
             // one. The step past each hit is what ends the loop, when find_screen has no further
             // screen and returns a negative index.
             for (int at = r.start; (at = find_screen(r.after.blocks, QUESTION_EMPLOY + "12", at)) >= 0; ++at)
                 last = at;
             ASSERT_GE(last, 0);
             // Makes sure there is a next screen before it is read below.
             ASSERT_LT(last + 1, static_cast<int>(r.after.blocks.size()));
             EXPECT_EQ(work_row(r.after.blocks[last + 1], 2), "Bob's Turn");
         }},
        {"employ_29_shown_for_max_27", "Alice,10,32767,35,20,5\nBob,10,32767,0,20,5\n", {},
         begin({0, 1}) + REST + REST,
         [](const report_view& r) { return person(r, 0).at("money") == 135; },
         EMPLOY + "29<Enter><BS><Enter>" + QUIT, nullptr,
         {{4, "(Max 27 )"}, {5, QUESTION_EMPLOY + "29"}, {5, QUESTION_EMPLOY + "29"},
          {5, QUESTION_EMPLOY + "2"}},
         {},
         [](const turn_run& r) { EXPECT_EQ(changes(r, 0), (fields{{"money", -10}, {"campaigners", 2}})); }},
        {"employ_backspace_at_min", PAIR, {}, begin({0, 1}), [](const report_view&) { return true; },
         EMPLOY + "1<BS><Enter>" + QUIT, nullptr, {{5, QUESTION_EMPLOY + "1"}, {5, QUESTION_EMPLOY + "1"}},
         {},
         [](const turn_run& r) { EXPECT_EQ(changes(r, 0), (fields{{"money", -5}, {"campaigners", 1}})); }},
        {"employ_esc_erases_the_digits", PAIR, {}, begin({0, 1}), [](const report_view&) { return true; },
         EMPLOY + "12<Esc>" + QUIT, nullptr,
         {{5, QUESTION_EMPLOY + "12"}, {4, MENU_ROW_4}}, {}, unchanged},
        {"car_money_39", "Alice,10,32767,-61,20,5\nBob,10,32767,0,20,5\n", {}, begin({0, 1}) + REST + REST,
         [](const report_view& r) { return person(r, 0).at("money") == 39; },
         CAR + "2<Enter><BS>1<Enter>" + QUIT, nullptr,
         {{4, "(Max 1 )"}, {5, QUESTION_CAR + "2"}, {5, QUESTION_CAR + "2"}, {5, QUESTION_CAR},
          {5, QUESTION_CAR + "1"}}, {},
         [](const turn_run& r) { EXPECT_EQ(changes(r, 0), (fields{{"money", -20}, {"cars", 1}})); }},
        {"poster_999_limit", "Tester,10,32767,999,20,5\n", {},
         begin({0}) + POSTER + number(50) + POSTER + number(499),
         [](const report_view& r) {
             // The prefix prints 50 + 499 = 549 posters. Money of 999 would pay for 499 more at
             // $2, so the maximum of 450 shown is what is left up to 999 posters.
             return person(r, 0).at("posters") == 549 && person(r, 0).at("money") == 999;
         },
         POSTER + "999<BS><BS>450<Enter>" + POSTER + "<Esc>" + QUIT, nullptr,
         {{4, "(Max 450 )"}, {5, QUESTION_POSTER + "99"}, {5, QUESTION_POSTER + "450"}, {4, "(Max 0 )"}},
         {},
         [](const turn_run& r) {
             // 549 + 450 = 999, and the support from posters has grown by the same steps to the
             // same figure.
             EXPECT_EQ(person(r.after.report, 0).at("posters"), 999);
             EXPECT_EQ(person(r.after.report, 0).at("poster_support"), 999);
         }},

        // ---- Rest ----
        {"rest", PAIR, {}, begin({0, 1}), [](const report_view&) { return true; }, REST + QUIT, nullptr,
         {{4, "You are off today..."}}, {},
         [](const turn_run& r) {
             // Alice's youth is 20 and the rest adds just that. The day is not over, as Bob has
             // yet to play, so no other figure of hers moves.
             EXPECT_EQ(changes(r, 0), (fields{{"stamina", 20}}));
             EXPECT_TRUE(changes(r, 1).empty());
         }},

        // ---- Scandal ----
        {"scandal_short_of_money", PAIR, {}, begin({0, 1}) + POSTER + number(26) + REST,
         [](const report_view& r) { return person(r, 0).at("money") == 48; }, SCANDAL + QUIT, nullptr,
         {{4, "You're short of $ or stamina."}, {4, MENU_ROW_4}}, {"Who is your target ?"}, unchanged},
        {"scandal_short_of_stamina", "Alice,10,32767,0,-51,5\nBob,10,32767,0,20,5\n", {},
         begin({0, 1}) + REST + REST,
         [](const report_view& r) { return person(r, 0).at("stamina") == 49; }, SCANDAL + QUIT, nullptr,
         {{4, "You're short of $ or stamina."}}, {"Who is your target ?"}, unchanged},
        {"scandal_money_50_allowed", PAIR, {}, begin({0, 1}) + POSTER + number(25) + REST,
         [](const report_view& r) { return person(r, 0).at("money") == 50 && person(r, 0).at("stamina") >= 50; },
         SCANDAL + "<Esc>" + QUIT, nullptr,
         {{4, "  Who is your target ?"}, {4, MENU_ROW_4}}, {"You're short of $ or stamina."}, unchanged},
        {"scandal_stamina_50_allowed", "Alice,10,32767,0,-50,5\nBob,10,32767,0,20,5\n", {},
         begin({0, 1}) + REST + REST,
         [](const report_view& r) { return person(r, 0).at("stamina") == 50 && person(r, 0).at("money") >= 50; },
         SCANDAL + "<Esc>" + QUIT, nullptr,
         {{4, "  Who is your target ?"}, {4, MENU_ROW_4}}, {"You're short of $ or stamina."}, unchanged},
        {"scandal_on_oneself", PAIR, {}, begin({0, 1}), [](const report_view&) { return true; },
         SCANDAL + "<Enter>" + QUIT, nullptr,
         {{4, "  Who is your target ?"}, {5, row_of({{1, ">"}, {2, "Alice"}, {17, "Bob"}}), SAME},
          {4, MENU_ROW_4}},
         {"disclose"}, unchanged},
        {"scandal_alone_only_oneself", "Tester,10,32767,0,20,5\n", {}, begin({0}),
         [](const report_view&) { return true; }, SCANDAL + "<Right><Down><Enter>" + QUIT, nullptr,
         {{5, row_of({{1, ">"}, {2, "Tester"}})}, {4, MENU_ROW_4}}, {"disclose"}, unchanged},
        {"scandal_esc_in_the_list", PAIR, {}, begin({0, 1}), [](const report_view&) { return true; },
         SCANDAL + "<Right><Esc>" + QUIT, nullptr,
         {{5, row_of({{2, "Alice"}, {16, ">"}, {17, "Bob"}})}, {4, MENU_ROW_4}}, {"disclose"}, unchanged},
        {"scandal_disclosed", "Alice,10,32767,100,20,5\nBob,10,32767,100,20,5\n", {},
         begin({0, 1}) + POSTER + number(50) + POSTER + number(50),
         [](const report_view& r) { return person(r, 0).at("money") >= 50; },
         SCANDAL + "<Right><Enter>" + QUIT,
         [](const report_view& r) { return person(r, 1).at("poster_support") < 50; }, {}, {},
         [](const turn_run& r) {
             // This case and the next play the same keys; only their outcome differs, by whose
             // support from posters fell below the 50 that the prefix gave to both.
             const int at = find_screen(r.after.blocks, "You disclosed the target's scandal !", r.start);
             ASSERT_GE(at, 0);
             EXPECT_EQ(work_row(r.after.blocks[at], 7), "You disclosed the target's scandal !");
             EXPECT_EQ(changes(r, 0), (fields{{"money", -50}, {"stamina", -50}}));
             // Written as new value minus old: the target's support falls from 50 to 29, a change
             // of -21.
             EXPECT_EQ(changes(r, 1), (fields{{"poster_support", 29 - 50}}));
         }},
        {"scandal_failed", "Alice,10,32767,100,20,5\nBob,10,32767,100,20,5\n", {},
         begin({0, 1}) + POSTER + number(50) + POSTER + number(50),
         [](const report_view& r) { return person(r, 0).at("money") >= 50; },
         SCANDAL + "<Right><Enter>" + QUIT,
         [](const report_view& r) { return person(r, 0).at("poster_support") < 50; }, {}, {},
         [](const turn_run& r) {
             // Found by the first words alone; the full row is then compared, so a wrong ending is
             // reported with the text that was really there.
             const int at = find_screen(r.after.blocks, "You failed to disclose", r.start);
             ASSERT_GE(at, 0);
             EXPECT_EQ(work_row(r.after.blocks[at], 7), "You failed to disclose the target's scandal...");
             // A failure costs the same money and stamina as a success, and the loss from 50 to 29
             // falls on the one who tried. The target keeps everything.
             EXPECT_EQ(changes(r, 0), (fields{{"money", -50}, {"stamina", -50}, {"poster_support", 29 - 50}}));
             EXPECT_TRUE(changes(r, 1).empty());
         }},

        // ---- Bribe ----
        {"bribe_day_20_of_30_allowed", "Tester,10,32767,10,20,5\n", {}, TO_DAY_20,
         [](const report_view& r) { return r.top.at("day") == 20; }, BRIBE + "<Esc>" + QUIT, nullptr,
         {{4, "How much do you bribe ?"}, {4, MENU_ROW_4}}, {"It's impossible..."}, unchanged},
        {"bribe_day_21_of_30_refused", "Tester,10,32767,10,20,5\n", {}, TO_DAY_20 + REST,
         [](const report_view& r) { return r.top.at("day") == 21; }, BRIBE + QUIT, nullptr,
         {{4, "It's impossible..."}, {4, MENU_ROW_4}}, {"How much do you bribe ?"}, unchanged},
        {"bribe_day_1_of_11_allowed", PAIR, {"-d11"}, begin({0, 1}), [](const report_view&) { return true; },
         BRIBE + "<Esc>" + QUIT, nullptr, {{4, "How much do you bribe ?"}}, {"It's impossible..."}, unchanged},
        {"bribe_day_2_of_11_refused", PAIR, {"-d11"}, begin({0, 1}) + REST + REST,
         [](const report_view& r) { return r.top.at("day") == 2; }, BRIBE + QUIT, nullptr,
         {{4, "It's impossible..."}}, {"How much do you bribe ?"}, unchanged},
        {"bribe_never_in_10_days", PAIR, {"-d10"}, begin({0, 1}), [](const report_view&) { return true; },
         BRIBE + QUIT, nullptr, {{4, "It's impossible..."}}, {"How much do you bribe ?"}, unchanged},
        {"bribe_money_0_refused", PAIR, {}, begin({0, 1}) + POSTER + number(50) + REST,
         [](const report_view& r) { return person(r, 0).at("money") == 0; }, BRIBE + QUIT, nullptr,
         {{4, "It's impossible..."}}, {"How much do you bribe ?"}, unchanged},
        {"bribe_stamina_49_refused", "Alice,10,32767,0,-51,5\nBob,10,32767,0,20,5\n", {},
         begin({0, 1}) + REST + REST, [](const report_view& r) { return person(r, 0).at("stamina") == 49; },
         BRIBE + QUIT, nullptr, {{4, "It's impossible..."}}, {"How much do you bribe ?"}, unchanged},
        {"bribe_unnoticed", PAIR, {}, begin({0, 1}), [](const report_view&) { return true; },
         BRIBE + "10<Enter>" + QUIT, [](const report_view& r) { return person(r, 0).at("confined_days") == 0; },
         {{4, "How much do you bribe ?10"}, {7, "You got more support of citizen !"}}, {CONFINED},
         [](const turn_run& r) {
             // A bribe of 10 brings support of 20 when it goes unnoticed.
             EXPECT_EQ(changes(r, 0), (fields{{"money", -10}, {"stamina", -50}, {"bribe_support", 20}}));
         }},
        {"bribe_came_to_light", PAIR, {}, begin({0, 1}), [](const report_view&) { return true; },
         BRIBE + "10<Enter>" + QUIT, [](const report_view& r) { return person(r, 0).at("confined_days") != 0; },
         {{4, "How much do you bribe ?10"}}, {"You got more support"},
         [](const turn_run& r) {
             // The money and stamina are spent as in the unnoticed bribe, but bribe_support is not
             // among the changes: being found out brings no support, only the 7 days at home.
             EXPECT_EQ(changes(r, 0), (fields{{"money", -10}, {"stamina", -50}, {"confined_days", 7}}));
             const int at = find_screen(r.after.blocks, CONFINED, r.start);
             ASSERT_GE(at, 0);
             EXPECT_EQ(work_row(r.after.blocks[at], 7), "Your bribery has come to light!");
             // The second line goes on from the column where the first ended.
             EXPECT_EQ(screen_row(r.after.blocks[at], 8).substr(32, CONFINED.size()), CONFINED);
         }},

        // ---- Information, and the lists' names ----
        {"information_on_oneself", PAIR, {}, begin({0, 1}), [](const report_view&) { return true; },
         INFORMATION + "<Enter><Space>" + QUIT, nullptr,
         {{4, "  Whom do you insight?"}, {5, row_of({{1, ">"}, {2, "Alice"}, {17, "Bob"}}), SAME},
          {6, "Press any key"}, {4, MENU_ROW_4}},
         {}, unchanged},
    };
    // clang-format on
}

// Holds nothing of its own; each case plays its runs afresh, so the cases do not depend on one
// another.
class TurnMenu : public ::testing::TestWithParam<turn_case> {};

// Finds the seed, checks that the run really stands at the menu, then goes through the expected
// rows, the texts that must be absent and last the case's own check.
TEST_P(TurnMenu, Command) {
    const turn_case& c = GetParam();
    const turn_run r = play_case(c);
    // Has to stop the test here: without a seed there are no screens and no reports for the lines
    // below to read.
    ASSERT_GE(r.seed, 1) << "no seed from 1 to 400 reaches the state";
    SCOPED_TRACE("seed " + std::to_string(r.seed));
    EXPECT_EQ(r.after.game.status, 1) << r.after.game.err << last_screen(r.after.game.screen_log);
    ASSERT_TRUE(r.after.report.valid);
    EXPECT_EQ(r.after.report.top.at("exit_status"), 1);
    // The menu the case starts from.
    ASSERT_GE(r.start, 0);
    // Checked in the run with the action, though start was counted in the prefix run, so this also
    // shows that the two runs line up.
    EXPECT_EQ(work_row(r.after.blocks.at(r.start), 4), MENU_ROW_4);

    // at is the first screen the next row may be on; found is the screen of the last row matched,
    // which a row marked as the same screen goes back to.
    int at = r.start;
    int found = -1;
    // Because the search moves on after each hit, equal entries need as many screens. When 1,
    // Enter and Backspace all leave "1" standing, the case lists that row three times, and one
    // screen cannot satisfy them all.
    for (const shown& s : c.shows) {
        if (s.same) {
            // Needs a row found before it, so the first entry of a case cannot be marked as the
            // same screen: found would still be -1 and at() would throw.
            EXPECT_EQ(work_row(r.after.blocks.at(found), s.row), s.text) << r.after.blocks.at(found);
            continue;
        }
        // Cleared so that a search without a hit is not taken for the previous row's screen.
        found = -1;
        for (int i = at; i < static_cast<int>(r.after.blocks.size()); ++i) {
            if (work_row(r.after.blocks[i], s.row) == s.text) {
                found = i;
                break;
            }
        }
        EXPECT_GE(found, 0) << "row " << s.row << " never reads \"" << s.text << "\" after screen " << at;
        // Later rows are placed relative to this one, so looking for them after a miss would only
        // add misleading failures.
        if (found < 0) break;
        at = found + 1;
    }
    for (const std::string& text : c.absent) {
        EXPECT_EQ(find_screen(r.after.blocks, text, r.start), -1) << text;
    }
    if (c.check) c.check(r);
}

// The case's name becomes part of the test's name. GoogleTest requires such names to be unique
// within the suite and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Entries, TurnMenu, ::testing::ValuesIn(turn_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Information on any candidate, and what the panel shows ------------

// Three candidates: the lists have two rows to a column (Al and Bartholomew
// on the left, Cy on the right). Bartholomew's name is 19 characters long
// and Cy's intellect takes four digits.
const std::string THREE = "Al,5,32767,0,20,5\nBartholomew Beaumon,7,32767,0,20,5\nCy,1000,32767,0,20,5\n";

// A choice from the list of candidates and what the panel must then show of the one chosen.
struct information_case {
    const char* name;
    std::string choose;  // the keys in the list
    std::string panel_name;
    std::string intellect;  // the panel's row 3 while it shows the chosen one
};

// The panel keeps 18 characters of a name, so the 19 of Bartholomew's lose the last one. The
// figure is set in three places after its label; the four digits of 1000 use up the gap and make
// the row one character longer.
const information_case INFORMATION_CASES[] = {
    {"oneself", "<Enter>", "Al", " Intellect  5"},
    {"long_name_cut_to_18", "<Down><Enter>", "Bartholomew Beaumo", " Intellect  7"},
    {"right_column", "<Right><Enter>", "Cy", " Intellect1000"},
};

void PrintTo(const information_case& c, std::ostream* os) { *os << c.name; }

// Uses the roster THREE for every case, so only the keys in the list differ.
class TurnMenuInformation : public ::testing::TestWithParam<information_case> {};

// Follows one look at a candidate from the list through the panel and back to the menu.
TEST_P(TurnMenuInformation, ShowsTheChosenPanelThenOnesOwnAgain) {
    const information_case& c = GetParam();
    const play_result p = play_game(THREE, 1, begin({0}) + INFORMATION + c.choose + "<Space>" + QUIT);
    EXPECT_EQ(p.game.status, 1);
    const play_result before = play_game(THREE, 1, begin({0}) + QUIT);
    // Looking at a candidate costs nothing: the report is the same as that of a run which quits at
    // once from the same menu.
    EXPECT_EQ(p.report.candidates, before.report.candidates);

    const int list = find_screen(p.blocks, "Whom do you insight?");
    ASSERT_GE(list, 0);
    // The left column's names stop short of the right column's marker.
    EXPECT_EQ(work_row(p.blocks[list], 4), "  Whom do you insight?");
    EXPECT_EQ(work_row(p.blocks[list], 5), row_of({{1, ">"}, {2, "Al"}, {17, "Cy"}}));
    // Fourteen characters of the name fit, in columns 2 to 15; column 16 is where the marker of
    // the right column goes.
    EXPECT_EQ(work_row(p.blocks[list], 6), row_of({{2, "Bartholomew Be"}}));

    // Searched from the list on, since the panel is shown after a choice has been made there.
    const int shown = find_screen(p.blocks, "Press any key", list);
    ASSERT_GE(shown, 0);
    EXPECT_EQ(work_row(p.blocks[shown], 6), "Press any key");
    EXPECT_EQ(panel_row(p.blocks[shown], 0), "- Candidate Data -");
    EXPECT_EQ(panel_row(p.blocks[shown], 2), "   " + c.panel_name);
    EXPECT_EQ(panel_row(p.blocks[shown], 3), " " + c.intellect);

    // Then the menu again, with one's own panel and nothing left of the
    // other's longer name or wider figure.
    ASSERT_LT(shown + 1, static_cast<int>(p.blocks.size()));
    // The key pressed at "Press any key" makes the very next screen, and that one must already be
    // the full menu.
    const std::string& menu = p.blocks[shown + 1];
    EXPECT_EQ(work_row(menu, 4), MENU_ROW_4);
    EXPECT_EQ(panel_row(menu, 2), "   Al");
    // After Cy this row was one character longer, so a panel that was only written over would keep
    // a digit at the end.
    EXPECT_EQ(panel_row(menu, 3), "  Intellect  5");
    EXPECT_EQ(panel_row(menu, 7), "      Money100");
}

INSTANTIATE_TEST_SUITE_P(Candidates, TurnMenuInformation, ::testing::ValuesIn(INFORMATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Esc in the list leaves the panel alone and brings the menu back.
TEST(TurnMenuInformation, EscInTheList) {
    // Down first moves the marker off oneself, so Esc is seen to drop a choice already begun.
    const play_result p = play_game(THREE, 1, begin({0}) + INFORMATION + "<Down><Esc>" + QUIT);
    EXPECT_EQ(p.game.status, 1);
    const int list = find_screen(p.blocks, "Whom do you insight?");
    ASSERT_GE(list, 0);
    EXPECT_EQ(find_screen(p.blocks, "Press any key"), -1);
    ASSERT_LT(list + 2, static_cast<int>(p.blocks.size()));
    // The list is the first screen, Down makes the next one and Esc the one after it, hence two
    // further on.
    EXPECT_EQ(work_row(p.blocks[list + 2], 4), MENU_ROW_4);
    EXPECT_EQ(panel_row(p.blocks[list + 2], 2), "   Al");
}

// The panel of the current candidate, figure by figure.
TEST(TurnMenuPanel, TheCandidatesFigures) {
    // The values all differ, so two figures that changed places would be noticed. The last value
    // of the roster, 9, has no row in the panel.
    const play_result p = play_game("Dora,12,34,56,78,9\n", 1, begin({0}) + QUIT);
    // The size is unsigned: with fewer than three screens the subtraction below would wrap round
    // to a huge index.
    ASSERT_GE(p.blocks.size(), 3u);
    // Third from the end, as in play_case: the menu, the quit question and the closing screen.
    const std::string& menu = p.blocks[p.blocks.size() - 3];
    // clang-format off
    const std::vector<std::string> panel = {
        "- Candidate Data -", "", "   Dora", "  Intellect 12", " Attraction 34", "     Income 56",
        "      Youth 78", "      Money100", "        Car  0", " Campaigner  0", "     Poster  0",
        "    Stamina100"};
    // clang-format on
    for (int row = 0; row < static_cast<int>(panel.size()); ++row)
        EXPECT_EQ(panel_row(menu, row), panel[row]) << "row " << row << "\n" << menu;
    EXPECT_EQ(work_row(menu, 2), "Dora's Turn");
    // clang-format off
    const std::vector<std::string> entries = {
        MENU_ROW_4, row_of({{2, "Speech(PWR10-30)"}, {22, "Rest"}}),
        row_of({{2, "Employ"}, {22, "Scandal(PWR50, MNY50)"}}), row_of({{2, "Car"}, {22, "Bribe(PWR50)"}})};
    // clang-format on
    for (int i = 0; i < 4; ++i) EXPECT_EQ(work_row(menu, 4 + i), entries[i]);
}

// ---- the quit question -----------------------------------------------------

struct quit_case {
    // Serves as the test's name as well, so it keeps to letters, digits and underscores.
    const char* name;
    std::string answer;
    // When false, the answer leaves the game running and the test has to add a quit of its own to
    // end it.
    bool quits;
};

// clang-format off
const quit_case QUIT_CASES[] = {
    {"y_quits", "y", true},       {"capital_y_quits", "Y", true}, {"n_goes_back", "n", false},
    {"capital_n_goes_back", "N", false}, {"space_goes_back", "<Space>", false},
    {"enter_goes_back", "<Enter>", false}, {"esc_goes_back", "<Esc>", false},
};
// clang-format on

void PrintTo(const quit_case& c, std::ostream* os) { *os << c.name; }

// Takes its cases from QUIT_CASES, where both yes and no are tried in either case of the letter.
class TurnMenuQuit : public ::testing::TestWithParam<quit_case> {};

// Answers the question once and then tells the two ways apart by what follows it: the end of the
// log, or the menu again.
TEST_P(TurnMenuQuit, OnlyYesQuits) {
    const quit_case& c = GetParam();
    // The marker is moved first, to see it start on Information again.
    const std::string script = begin({0, 1}) + "<Down><Down><Esc>" + c.answer;
    // Without the added quit, a run whose answer goes back to the menu would have no keys left to
    // end it. Either way the exit status is 1.
    const play_result p = play_game(PAIR, 1, script + (c.quits ? "" : QUIT));
    EXPECT_EQ(p.game.status, 1);
    ASSERT_TRUE(p.report.valid);
    EXPECT_EQ(p.report.top.at("exit_status"), 1);
    const int asked = find_screen(p.blocks, "Quit Really?(Y/N)");
    ASSERT_GE(asked, 0);
    EXPECT_EQ(work_row(p.blocks[asked], 9), "Quit Really?(Y/N)");
    EXPECT_EQ(work_row(p.blocks[asked], 4), MENU_ROW_4_BARE);  // no marker while asking
    if (c.quits) {
        // Just one screen, the closing one, follows the question: if the question is at 5, there
        // are 7 screens.
        EXPECT_EQ(asked + 2, static_cast<int>(p.blocks.size()));
    } else {
        ASSERT_LT(asked + 1, static_cast<int>(p.blocks.size()));
        const std::string& again = p.blocks[asked + 1];
        // The question must be wiped from its row once it has been answered.
        EXPECT_EQ(work_row(again, 9), "");
        // Two steps down had put the marker on Employ in row 6. It is back on Information, so the
        // menu starts afresh and does not remember its place.
        EXPECT_EQ(work_row(again, 4), MENU_ROW_4);
        EXPECT_EQ(work_row(again, 7), row_of({{2, "Car"}, {22, "Bribe(PWR50)"}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, TurnMenuQuit, ::testing::ValuesIn(QUIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the marker in the menu --------------------------------------------------

TEST(TurnMenuMarker, MovesInBothColumns) {
    // Thirteen keys that try each edge: Down from the foot of the left column goes to the top of
    // the right one and Up goes back, while Right in the right column, Left in the left and Up at
    // the top left do nothing.
    const std::string moves = "<Down><Down><Down><Down><Up><Right><Right><Left><Up><Up><Up><Up><Left>";
    // The column and row of the marker before each key, and one more for the place after the last:
    // 14 cells for 13 keys.
    const std::vector<std::pair<int, int>> cells = {{1, 4},  {1, 5}, {1, 6}, {1, 7}, {21, 4}, {1, 7}, {21, 7},
                                                    {21, 7}, {1, 7}, {1, 6}, {1, 5}, {1, 4},  {1, 4}, {1, 4}};
    const play_result p = play_game(PAIR, 1, begin({0, 1}) + moves + QUIT);
    EXPECT_EQ(p.game.status, 1);
    // The first screen that has this word is the menu before any of the keys, which matches the
    // first cell.
    const int first = find_screen(p.blocks, "Information");
    ASSERT_GE(first, 0);
    // Each key makes a screen of its own, even one that moves nothing, so cell k is on screen
    // first + k. There must be that many before they are read.
    ASSERT_GE(p.blocks.size(), first + cells.size());
    for (size_t k = 0; k < cells.size(); ++k) {
        const std::string& screen = p.blocks[first + k];
        const auto [col, row] = cells[k];
        EXPECT_EQ(screen_cell(screen, col, row), '>') << "before key " << k << "\n" << screen;
        // Counts both marker columns over the four rows. Exactly one shows that the old marker was
        // wiped when the new one was drawn.
        int markers = 0;
        for (int r = 4; r <= 7; ++r)
            for (int c2 : {1, 21}) markers += screen_cell(screen, c2, r) == '>';
        EXPECT_EQ(markers, 1) << screen;
    }
}

}  // namespace
