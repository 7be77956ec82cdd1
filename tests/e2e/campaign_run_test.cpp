// Whole campaigns run headless by the program: the screens of a short one,
// the report, runs that are the same for the same seed and keys, the
// roster's loading as it is shown, and a roster path too long.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "support/game_run.h"

namespace {

// Starts the game as a separate program with a seed, scripted keys and options, then judges it
// from outside by its exit status, screen log, report and error output. The helpers split the log
// into screens and look for a row, or a whole screen, that fits. The script must supply one key
// for each wait: when it runs out the program ends with status 3, and status 0 means the game
// reached its end.
const std::string ROSTERS = std::string(FIXTURE_DIR) + "/rosters/";
// Start, set-up, the survey's key, the vote's key and the closing screen's.
const std::string ALL_COMPUTER = "--keys=<Enter><Enter>abc";

bool any_screen(const std::string& log, const std::function<bool(const std::string&)>& test) {
    for (const std::string& s : screens(log))
        if (test(s)) return true;
    return false;
}

// The pattern must match the complete row, not a part of it, so callers spell out leading blanks
// and use " +" or ".*" for the rest. Any row of any screen will do.
bool has_row(const std::string& log, const std::regex& row) {
    return any_screen(log, [&](const std::string& s) {
        for (int i = 0; i < 25; ++i)
            if (std::regex_match(screen_row(s, i), row)) return true;
        return false;
    });
}

}  // namespace

TEST(CampaignRun, AThreeDayCampaignFromDayHeaderToElection) {
    game_result r = run_game_binary({"--seed=7", ALL_COMPUTER, "-d3", "-s"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string& log = r.screen_log;
    // The headers of the three days, over the divider at column 55.
    for (int day = 1; day <= 3; ++day) {
        // The row has to end with the divider, so the blanks between the weather and the "|"
        // belong to the pattern.
        EXPECT_TRUE(has_row(log, std::regex("== " + std::to_string(day) + R"(\. day ==   ( Fine |Clouds| Rain ) *\|)")))
            << "day " << day;
    }
    // No fourth day is played, although the report below gives the day as 4.
    EXPECT_FALSE(has_row(log, std::regex("== 4\\. day.*")));
    // One screen is enough. A length of 56 with "|" in column 55 means that nothing stands to the
    // right of the divider on rows 1 to 24.
    EXPECT_TRUE(any_screen(log, [](const std::string& s) {
        for (int row = 1; row < 25; ++row)
            if (screen_row(s, row).size() != 56 || screen_row(s, row)[55] != '|') return false;
        return true;
    }));
    // Every candidate's turn, with its action named (-s).
    for (const char* name :
         {"Ambrose", "Corvina", "Delacroix", "Fenwick", "Gallardo", "Haverly", "Ishikawa", "Kestrel"})
        EXPECT_TRUE(has_row(log, std::regex(std::string(name) + "'s Turn +\\|"))) << name;
    EXPECT_TRUE(has_row(log, std::regex("Car +\\|")));
    EXPECT_TRUE(has_row(log, std::regex("Employ +\\|")));
    // The survey at the end of day 1, the vote, the winner.
    EXPECT_TRUE(has_row(log, std::regex(" +--- Survey of public opinion ---")));
    // Each caption is ten characters wide, so eight of them fill the 80 columns exactly.
    EXPECT_TRUE(has_row(log, std::regex("(    Points){8}")));
    EXPECT_TRUE(has_row(log, std::regex(" +--- Voting day has come !! ---")));
    // The first caption takes 11 columns and the next six take 10 each, which makes 71; the eighth
    // has 9 left and loses its last dash.
    EXPECT_TRUE(has_row(log, std::regex("  --Votes--( --Votes--){6} --Votes-")));
    std::smatch m;
    std::string report = r.report;
    // An assertion, because m[1] is used below. The match refers to the characters of report,
    // which therefore has to stay alive and unchanged.
    ASSERT_TRUE(std::regex_search(report, m, std::regex("\"winner\": ([0-7])")));
    const std::vector<std::string> names = {"Ambrose",  "Corvina", "Delacroix", "Fenwick",
                                            "Gallardo", "Haverly", "Ishikawa",  "Kestrel"};
    // The report gives the winner as an index in roster order, so the screens are checked against
    // whoever won and no name is fixed here.
    const std::string winner = names[std::stoi(m[1])];
    EXPECT_TRUE(has_row(log, std::regex(".*  " + winner + " has been elected !  .*")));
    EXPECT_TRUE(has_row(log, std::regex(" {45}" + winner + " \\.\\.\\.")));
    EXPECT_TRUE(has_row(log, std::regex(" {45} has been elected !")));
    // The run ends on a blank screen.
    EXPECT_EQ(last_screen(log).find_first_not_of(" \n"), std::string::npos);
    // The report: the calendar after the vote, the survey and the vote.
    EXPECT_EQ(report_numbers(report, "days_total"), std::vector<int>{3});
    // The calendar has moved on past the last day: 3 + 1.
    EXPECT_EQ(report_numbers(report, "day"), std::vector<int>{4});
    EXPECT_EQ(report_numbers(report, "seed"), std::vector<int>{7});
    EXPECT_EQ(report_numbers(report, "exit_status"), std::vector<int>{0});
    // One number and seven more, one for each of the eight candidates.
    EXPECT_TRUE(std::regex_search(report, std::regex(R"("survey": \[\d+(, \d+){7}\])")));
    EXPECT_TRUE(std::regex_search(report, std::regex(R"("vote": \[\d+(, \d+){7}\])")));
}

TEST(CampaignRun, TheSameSeedAndKeysGiveTheSameCampaign) {
    game_result first = run_game_binary({"--seed=42", ALL_COMPUTER, "-d12"});
    game_result again = run_game_binary({"--seed=42", ALL_COMPUTER, "-d12"});
    game_result other = run_game_binary({"--seed=43", ALL_COMPUTER, "-d12"});
    EXPECT_EQ(first.status, 0);
    // The whole report and the whole screen log are compared as text, so a single differing draw
    // that shows on any screen fails the test.
    EXPECT_EQ(first.report, again.report);
    EXPECT_EQ(first.screen_log, again.screen_log);
    EXPECT_NE(first.report, other.report);
    // Without --seed the headless clock's tick 0 seeds it.
    game_result unseeded = run_game_binary({ALL_COMPUTER, "-d2"});
    EXPECT_EQ(report_numbers(unseeded.report, "seed"), std::vector<int>{0});
}

TEST(CampaignRun, AWholeCampaignKeepsItsFieldsInRange) {
    for (int seed : {1, 2, 3, 200, 255}) {
        SCOPED_TRACE(seed);
        // Without -d the campaign has its default 30 days, so the report's day is 31.
        game_result r = run_game_binary({"--seed=" + std::to_string(seed), ALL_COMPUTER, "-w0"});
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(report_numbers(r.report, "day"), std::vector<int>{31});
        for (const char* key : {"cars", "campaigners", "posters"})
            for (int v : report_numbers(r.report, key)) EXPECT_TRUE(v >= 0 && v <= 999) << key << " " << v;
        for (int v : report_numbers(r.report, "conscience")) EXPECT_TRUE(v >= 1 && v <= 10);
        for (int v : report_numbers(r.report, "confined_days")) EXPECT_TRUE(v >= 0 && v <= 6);
        // Money is checked only from above; no lower bound is asserted.
        for (int v : report_numbers(r.report, "money")) EXPECT_LE(v, 999);
        // A support that wrapped past 32767 in 16 bits would show up here as a negative number.
        for (const char* key : {"speech_support", "performance_support", "poster_support", "bribe_support"})
            for (int v : report_numbers(r.report, key)) EXPECT_GE(v, 0) << key;
        // The newline right after the digit rules out a second digit.
        EXPECT_TRUE(std::regex_search(r.report, std::regex(R"("winner": [0-7]\n)")));
    }
}

TEST(CampaignRun, OneDayHasNoSurvey) {
    // One key fewer than in ALL_COMPUTER, since there is no survey to wait for one. Status 0 shows
    // that the two keys were enough.
    game_result r = run_game_binary({"--seed=5", "--keys=<Enter><Enter>ab", "-d1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.report.find("\"survey\": null"), std::string::npos);
    EXPECT_FALSE(has_row(r.screen_log, std::regex(".*Survey of public opinion.*")));
    EXPECT_TRUE(has_row(r.screen_log, std::regex(".*Voting day has come.*")));
}

TEST(CampaignRun, TheReportAtEveryEndOfTheRun) {
    // Esc on the start screen ends the run before a roster is loaded, so the report has no
    // candidates. The survey counts as taken as soon as its chart waits for a key, even if that
    // key never comes.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        int candidates;
        bool survey, vote;
    } cases[] = {
        {"Esc on the start screen", {"--keys=<Esc>"}, 1, 0, false, false},
        {"no more keys on the set-up screen", {"--keys=<Enter>"}, 3, 8, false, false},
        {"no more keys at the survey", {"--keys=<Enter><Enter>", "-d4"}, 3, 8, true, false},
        {"no more keys on the closing screen", {"--keys=<Enter><Enter>ab", "-d4"}, 3, 8, true, true},
        {"the end after the vote", {"--keys=<Enter><Enter>abc", "-d4"}, 0, 8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.push_back("--seed=9");
        game_result r = run_game_binary(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(report_numbers(r.report, "exit_status"), std::vector<int>{c.status});
        // Each candidate in the report has one "money" entry, so their number is the number of
        // candidates.
        EXPECT_EQ(static_cast<int>(report_numbers(r.report, "money").size()), c.candidates);
        // A result not yet reached is written as null, so the flag is true exactly when that text
        // is absent.
        EXPECT_EQ(r.report.find("\"survey\": null") == std::string::npos, c.survey);
        EXPECT_EQ(r.report.find("\"vote\": null") == std::string::npos, c.vote);
        // The winner is known together with the vote, hence the same flag.
        EXPECT_EQ(r.report.find("\"winner\": null") == std::string::npos, c.vote);
    }
    // "-" writes it to standard output.
    game_result out = run_game_binary({"--keys=<Esc>", "--report=-"});
    // The report has to be the very first thing on standard output.
    EXPECT_TRUE(out.out.starts_with("{\n  \"seed\": 0,"));
}

TEST(CampaignRun, TheReportEscapesOddBytesInNames) {
    // Enter goes on to the set-up screen, by which time the roster is loaded; the run ends there
    // for want of keys, and the report is still written. The expected texts are raw strings, so
    // their backslashes are really in the report.
    game_result r = run_game_binary({"--seed=1", "--keys=<Enter>", "-l" + ROSTERS + "odd_names.dat"});
    EXPECT_NE(r.report.find(R"("name": "Caf\u00E9 \"Q\"")"), std::string::npos) << r.report;
    EXPECT_NE(r.report.find(R"("name": "Tab\u0009here\\")"), std::string::npos) << r.report;
}

TEST(CampaignRoster, EachCandidateStaysInViewFiveTicks) {
    // The screen log shows each "...OK" line before its wait.
    std::string dir = temp_dir();
    write_file(dir + "/r.dat", "Al,1,2,3,4,5\nBo,1,2,3,4,5\n");
    // Enter starts the loading and Esc leaves the set-up screen after it.
    game_result r = run_game_binary({"--seed=1", "--keys=<Enter><Esc>", "-l" + dir + "/r.dat"}, dir);
    std::vector<std::string> all = screens(r.screen_log);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(screen_row(all[1], 0), "Al...OK");
    // Row 1 is still empty while the first name is shown, so the lines appear one at a time and
    // not together.
    EXPECT_EQ(screen_row(all[1], 1), "");
    EXPECT_EQ(screen_row(all[2], 1), "Bo...OK");
}

TEST(CampaignOptions, ALongerRosterPathIsAUsageError) {
    // Before anything is shown: no screen, no report, one line naming it.
    std::string path = "/tmp/" + std::string(251, 'q');
    // "/tmp/" and 251 letters make 256 characters, one more than the longest path accepted.
    game_result r = run_game_binary({"-d3", "-l" + path});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.screen_log, "");
    EXPECT_EQ(r.report, "");
    // One newline means a single line of error text; it has to hold both the refused option and
    // the limit.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_NE(r.err.find("-l" + path), std::string::npos);
    EXPECT_NE(r.err.find("255"), std::string::npos);
}
