// The tally of support, the bar chart, the survey's transfers and the vote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "campaign/campaign.h"
#include "campaign/report.h"
#include "support/campaign_fixture.h"
#include "support/game_run.h"
#include "toolkit/display.h"
#include "toolkit/gfx.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

using namespace campaign_test;

namespace {

bool lit(int x, int y) {
    GfxAddress a = gfx_address(x, y);
    return (display.image[a.offset] & a.mask) != 0;
}

// The lowest lit row of bar i's left edge above the baseline, as a height.
int bar_shown(int i) {
    int h = -1;
    for (int y = 170; y >= 20 && lit(i * 80 + 30, y); --y) h = 170 - y;
    return h;
}

void blank_screen() {
    gfx_clear();  // the image and what the toolkit knows of its cells
    scr_goto(0, 0);
}

std::string padded(const std::string& text, size_t width) {
    std::string out = text;
    out.resize(width, ' ');
    return out;
}

}  // namespace

TEST(CampaignStandings, TallyCountsEachKindOfSupport) {
    fresh_campaign(2);
    for (Candidate* c : {&campaign.candidates[0], &campaign.candidates[1]}) {
        c->speech_support = 100;
        c->poster_support = 7;
    }
    campaign.candidates[0].is_human = 1;
    Rolls rolls(4);
    int32_t values[MAX_CANDIDATES];
    EXPECT_EQ(tally_support(values), 103 + 154);
    EXPECT_EQ(values[0], 103);  // 100 + 7 / 2; the roll below 1 is 0
    EXPECT_EQ(values[1], 154);  // the computer's half as much again
    EXPECT_EQ(rolls.taken(), 2);
}

TEST(CampaignStandings, TallyTakesARandomShareOfPerformanceAndBribesInFull) {
    fresh_campaign(1);
    me().is_human = 1;
    me().performance_support = 40;
    me().bribe_support = 60;
    const uint32_t seed = 77;
    random_seed(seed);
    int32_t values[MAX_CANDIDATES];
    tally_support(values);
    EXPECT_EQ(values[0], draws_after(seed, 1)[0] % 41 + 60);
    // Values past 16 bits are kept whole: four saturated supports.
    me().is_human = 0;
    me().speech_support = me().bribe_support = me().poster_support = me().performance_support = 32767;
    random_seed(seed_where(1, [](const std::vector<int>& d) { return d[0] % 32768 == 32767; }));
    EXPECT_EQ(tally_support(values), (32767 + 32767 + 32767 + 16383) * 3 / 2);
}

TEST(CampaignStandings, ChartHeightsLabelsCountsAndBars) {
    fresh_campaign(3);
    std::strcpy(campaign.candidates[0].name, "Ann");
    std::strcpy(campaign.candidates[1].name, "Boris");
    std::strcpy(campaign.candidates[2].name, "Cy");
    blank_screen();
    campaign.day = 15;  // the survey of a 30-day campaign
    int32_t values[MAX_CANDIDATES] = {21, 4, 0};
    show_standings(values, 25);
    EXPECT_EQ(values[0], 125);
    EXPECT_EQ(values[1], 24);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(row_text(0), "    Points    Points    Points");
    EXPECT_EQ(row_text(1), "  125000    24000     0");
    // Names start half their length right of i x 10.
    EXPECT_EQ(row_text(24), " Ann        Boris    Cy");
    EXPECT_EQ(bar_shown(0), 125);
    EXPECT_EQ(bar_shown(1), 24);
    EXPECT_EQ(bar_shown(2), 0);  // one row all the same
    EXPECT_TRUE(lit(50, 170) && lit(80 + 50, 170) && !lit(51, 170) && !lit(29, 170));
    // On any other day the caption is the vote's.
    campaign.day = 31;
    int32_t again[MAX_CANDIDATES] = {1, 1, 1};
    show_standings(again, 3);
    EXPECT_EQ(row_text(0), "  --Votes-- --Votes-- --Votes--");
    EXPECT_EQ(again[0], 50);
}

TEST(CampaignStandings, HeightsAreHeldToTheChart) {
    fresh_campaign(3);
    blank_screen();
    int32_t zero[MAX_CANDIDATES] = {0, 0, 0};
    show_standings(zero, 0);  // nobody has any support
    EXPECT_EQ(zero[0], 0);
    EXPECT_EQ(zero[2], 0);
    EXPECT_EQ(bar_shown(1), 0);
    blank_screen();
    int32_t odd[MAX_CANDIDATES] = {300000, -20, 5};
    show_standings(odd, 200000);
    EXPECT_EQ(odd[0], 150);
    EXPECT_EQ(odd[1], 0);
    EXPECT_EQ(odd[2], 0);
    EXPECT_EQ(bar_shown(0), 150);
}

TEST(CampaignStandings, BottomRowNamesNeverReachTheLastColumn) {
    fresh_campaign(8);
    const char* names[8] = {"A", "Bb", "Ccc", "Dddd", "Eeeee", "Ffffffffffffffffff6", "Ggggggggggggggggg7", "Kestrel"};
    for (int i = 0; i < 8; ++i) std::strcpy(campaign.candidates[i].name, names[i]);
    blank_screen();
    campaign.day = 20;
    int32_t values[MAX_CANDIDATES] = {1, 1, 1, 1, 1, 1, 1, 1};
    show_standings(values, 8);
    // No scroll: the captions are still on row 0, the bars where drawn.
    EXPECT_TRUE(row_text(0).starts_with("  --Votes-- --Votes--"));
    EXPECT_EQ(bar_shown(7), 18);
    // The seventh name starts at 69 and is cut at column 78; the eighth
    // starts at 73 and is cut there too ("Kestre").
    std::string bottom = row_text(24);
    EXPECT_EQ(bottom.size(), 79u);
    EXPECT_EQ(bottom.substr(59), "FfffffffffGgggKestre");
    // A 19-character eighth name would start at 79: nothing of it is written.
    std::strcpy(campaign.candidates[7].name, "Hhhhhhhhhhhhhhhhhh8");
    std::strcpy(campaign.candidates[6].name, "G");
    blank_screen();
    show_standings(values, 8);
    EXPECT_EQ(row_text(24).size(), 78u);  // the sixth name's end, at 77
    EXPECT_TRUE(row_text(0).starts_with("  --Votes--"));
}

TEST(CampaignStandings, SurveyTransfersATwentiethSixTimes) {
    // Five transfers from a candidate to itself, then one from 0 to 2.
    static uint32_t seed;
    seed = seed_where(15, [](const std::vector<int>& d) {
        for (int t = 0; t < 5; ++t) {
            if (d[3 + 2 * t] % 3 != d[4 + 2 * t] % 3) return false;
        }
        return d[13] % 3 == 0 && d[14] % 3 == 2;
    });
    static int rolls_taken;
    std::string log = temp_dir() + "/screen.log";
    int status = run_play({"--display=none", "--screen-log=" + log}, [] {
        fresh_campaign(3);
        campaign.days_total = 2;
        campaign.candidates[0].speech_support = 1000;
        campaign.candidates[1].speech_support = 300;
        campaign.candidates[2].speech_support = 10;
        campaign.candidates[2].is_human = 1;
        report_reset();
        kbd_push(0x1C0D);
        Rolls rolls(seed);
        opinion_survey();
        rolls_taken = rolls.taken();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rolls_taken, 15);
    // 1500, 450 and 10: a twentieth of 1500 goes to the third.
    ASSERT_TRUE(results.survey_taken);
    EXPECT_EQ(results.survey[0], 1425);
    EXPECT_EQ(results.survey[1], 450);
    EXPECT_EQ(results.survey[2], 85);
    // The survey changes nobody's record.
    EXPECT_EQ(campaign.candidates[0].speech_support, 1000);
    std::vector<std::string> all = screens(read_file(log));
    ASSERT_EQ(all.size(), 3u);  // the title's pause, the key, the end
    EXPECT_EQ(screen_row(all[0], 12), padded("", 30) + "--- Survey of public opinion ---");
    EXPECT_EQ(screen_row(all[1], 0), "    Points    Points    Points");
    // 1425, 450 and 85 of 1960.
    EXPECT_EQ(screen_row(all[1], 1), "  109000    34000     6000");
    EXPECT_TRUE(screen_row(all[1], 12).ends_with(padded("", 10) + "= PRESS ="));
    EXPECT_TRUE(screen_row(all[1], 13).ends_with(padded("", 10) + "=ANY KEY="));
    EXPECT_EQ(last_screen(read_file(log)).find_first_not_of(" \n"), std::string::npos);
}

TEST(CampaignStandings, VoteCountsUpFlashesTheWinnerAndCloses) {
    static int rolls_taken;
    std::string log = temp_dir() + "/screen.log";
    int status = run_play({"--display=none", "--seed=3", "--screen-log=" + log}, [] {
        fresh_campaign(3);
        campaign.day = 31;
        // Equal values: the first of them is elected.
        campaign.candidates[0].speech_support = 10;
        campaign.candidates[1].speech_support = 400;
        campaign.candidates[2].speech_support = 400;
        report_reset();
        kbd_push(0x1C0D);
        kbd_push(0x1C0D);
        Rolls rolls(3);
        voting_day();
        rolls_taken = rolls.taken();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rolls_taken, 3 + 81 * 3);
    EXPECT_EQ(results.winner, 1);
    ASSERT_TRUE(results.vote_taken);
    EXPECT_EQ(results.vote[0], 15);
    EXPECT_EQ(results.vote[1], 600);
    std::vector<std::string> all = screens(read_file(log));
    // The title's pause, six flash waits, two keys, the end.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(screen_row(all[0], 12), padded("", 30) + "--- Voting day has come !! ---");
    // After the count every bar shows its whole value: 15, 600, 600 of 1215.
    EXPECT_EQ(screen_row(all[1], 0), "  --Votes-- --Votes-- --Votes--");
    EXPECT_EQ(screen_row(all[1], 1), "  1000      74000     74000");
    // The flashing column covers text cells: the toggled cells show no character.
    EXPECT_NE(screen_row(all[1], 10).find('#'), std::string::npos);
    EXPECT_EQ(screen_row(all[2], 10), "");
    EXPECT_EQ(screen_row(all[7], 12).substr(30), "  Cand1 has been elected !              = PRESS =");
    EXPECT_EQ(screen_row(all[8], 8), padded("", 45) + "Cand1 ...");
    EXPECT_EQ(screen_row(all[8], 10), padded("", 45) + " has been elected !");
}

namespace {

// Candidates whose names ring the bell and move back: the first goes back
// to column 0 and writes over the second's name and rings, the second is
// plain, the third goes back over what the first wrote there, the fourth
// writes over its own first letter and rings.
void candidates_with_moving_names() {
    fresh_campaign(4);
    campaign.day = 31;
    std::strcpy(campaign.candidates[0].name, "A\rxxxxxxxxxxxxxxx\a");
    std::strcpy(campaign.candidates[1].name, "Bo");
    std::strcpy(campaign.candidates[2].name, "Zed\rz");
    std::strcpy(campaign.candidates[3].name, "Q\bW\a");
    campaign.candidates[0].speech_support = 90;
    campaign.candidates[1].speech_support = 400;
    campaign.candidates[2].speech_support = 250;
    campaign.candidates[3].speech_support = 30;
    report_reset();
    random_seed(3);
}

// The frame log's lines, without their ticks, from the first after the
// vote's title (its one timed wait) to the count's last step.
std::vector<std::string> count_frames(const std::string& frame_log, bool titled) {
    std::vector<std::string> all = frame_lines_without_ticks(frame_log), count;
    size_t i = 0;
    if (titled) {
        while (i < all.size() && all[i].rfind("wait ", 0) != 0) ++i;
        ++i;
    }
    for (int paces = 0; i < all.size() && paces < 81; ++i) {
        count.push_back(all[i]);
        paces += all[i].rfind("pace ", 0) == 0;
    }
    return count;
}

}  // namespace

// The count may leave undrawn what a step would draw as it was, but each
// of its steps shows the picture and rings the bells of the whole chart
// written again over the one before.
TEST(CampaignStandings, EachStepOfTheCountIsTheWholeChartWrittenAgain) {
    const std::string dir = temp_dir();
    int status = run_play({"--display=none", "--frame-log=" + dir + "/vote.frames"}, [] {
        candidates_with_moving_names();
        kbd_push(0x1C0D);
        kbd_push(0x1C0D);
        voting_day();
    });
    ASSERT_EQ(status, 0);
    status = run_play({"--display=none", "--frame-log=" + dir + "/whole.frames"}, [] {
        candidates_with_moving_names();
        scr_clear_rows(campaign.last_row);
        int32_t raw[MAX_CANDIDATES];
        const int32_t total = tally_support(raw);
        int16_t percent[MAX_CANDIDATES] = {};
        for (int step = 0; step < 81; ++step) {
            int32_t shown[MAX_CANDIDATES];
            for (int i = 0; i < campaign.candidate_count; ++i) {
                percent[i] += roll(2) + 1;
                if (percent[i] > 100 || step == 80) percent[i] = 100;
                shown[i] = raw[i] * percent[i] / 100;
            }
            show_standings(shown, total);
            scr_pace(1);
        }
    });
    ASSERT_EQ(status, 0);
    const std::vector<std::string> vote = count_frames(read_file(dir + "/vote.frames"), true);
    const std::vector<std::string> whole = count_frames(read_file(dir + "/whole.frames"), false);
    ASSERT_EQ(std::count(whole.begin(), whole.end(), "bell"), 2 * 81);
    ASSERT_EQ(vote.size(), whole.size());
    for (size_t i = 0; i < vote.size(); ++i) EXPECT_EQ(vote[i], whole[i]) << "frame " << i;
}

TEST(CampaignStandings, APersonWhoWinsIsCongratulatedInADoubleFrame) {
    std::string log = temp_dir() + "/screen.log";
    int status = run_play({"--display=none", "--screen-log=" + log}, [] {
        fresh_campaign(2);
        campaign.day = 31;
        campaign.candidates[1].is_human = 1;
        campaign.candidates[1].speech_support = 50;
        report_reset();
        kbd_push(0x1C0D);
        kbd_push(0x1C0D);
        random_seed(1);
        voting_day();
    });
    EXPECT_EQ(status, 0);
    std::vector<std::string> all = screens(read_file(log));
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(screen_row(all[8], 8).substr(41), "#   Cand1 ...");
    EXPECT_EQ(screen_row(all[8], 10).substr(41), "#   CONGRATUATIONS on you Election !");
    // The two frames from (0, 40) to (330, 160): their top edges run along
    // row 5, and their sides through column 0 and column 41.
    EXPECT_EQ(screen_row(all[8], 5), std::string(42, '#'));
    EXPECT_EQ(screen_row(all[8], 8)[0], '#');
}
