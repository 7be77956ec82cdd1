// The campaign screen and the day loop: header, divider, work area, pauses,
// chance events, turns and the end of the day.
#include <gtest/gtest.h>

#include <cstring>

#include "campaign/campaign.h"
#include "support/campaign_fixture.h"
#include "support/game_run.h"
#include "toolkit/gfx.h"
#include "toolkit/display.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"

using namespace campaign_test;

namespace {

std::string padded(const std::string& text, size_t width) {
    std::string out = text;
    out.resize(width, ' ');
    return out;
}

void blank_screen() {
    gfx_clear();  // the image and what the toolkit knows of its cells
    scr_goto(0, 0);
}

// Seeds for a day without a cold or a contribution among `count` candidates.
uint32_t quiet_day_seed(int count, int weather) {
    return seed_where(count + 1, [=](const std::vector<int>& d) {
        if (d[0] % 3 + 1 != weather) return false;
        for (int i = 1; i <= count; ++i) {
            if (d[i] % 30 == 1 || d[i] % 30 == 2) return false;
        }
        return true;
    });
}

// The run of a play function in this process, with its screen log.
std::string screen_log_of(void (*play)(), uint32_t seed) {
    std::string log = temp_dir() + "/screen.log";
    run_play({"--display=none", "--seed=" + std::to_string(seed), "--screen-log=" + log}, play);
    return read_file(log);
}

uint32_t events_seed;

}  // namespace

TEST(CampaignDay, HeaderAndDividerOnEveryRow) {
    fresh_campaign();
    blank_screen();
    campaign.day = 9;
    campaign.weather = 1;
    show_day_header();
    EXPECT_EQ(row_text(0), padded("== 9. day ==    Fine", 55) + "|");
    campaign.day = 10;
    campaign.weather = 2;
    show_day_header();
    EXPECT_EQ(row_text(0), padded("== 10. day ==   Clouds", 55) + "|");
    campaign.weather = 3;
    show_day_header();
    EXPECT_EQ(row_text(0), padded("== 10. day ==    Rain", 55) + "|");
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(row_text(row), padded("", 55) + "|") << row;
}

TEST(CampaignDay, ClearWorkAreaBlanksColumnsZeroTo52Only) {
    fresh_campaign();
    for (int first : {1, 3, 24, 25}) {
        SCOPED_TRACE(first);
        blank_screen();
        for (int row = 0; row < 24; ++row) scr_puts_at(0, row, std::string(80, 'X').c_str());
        scr_puts_at(0, 24, std::string(79, 'X').c_str());
        scr_goto(7, 7);
        clear_work_area(first);
        for (int row = 0; row < 25; ++row) {
            std::string full = row == 24 ? std::string(79, 'X') : std::string(80, 'X');
            std::string cleared = std::string(53, ' ') + full.substr(53);
            EXPECT_EQ(row_text(row), row < first ? full : cleared) << "row " << row;
        }
    }
}

TEST(CampaignDay, MessagePauseWaitsWaitTimesFivePlusOne) {
    fresh_campaign();
    for (int wait = 0; wait <= 3; ++wait) {
        campaign.wait = static_cast<int16_t>(wait);
        uint16_t before = tick_count();
        message_pause();
        EXPECT_EQ(static_cast<uint16_t>(tick_count() - before), wait * 5 + 1);
    }
}

TEST(CampaignDay, PressAnyKeyShowsItsPromptAndTakesOneKey) {
    fresh_campaign();
    blank_screen();
    kbd_push(0x1E61);  // "a"
    kbd_push(0x3062);  // "b"
    press_any_key();
    EXPECT_EQ(row_text(12), padded("", 70) + "= PRESS =");
    EXPECT_EQ(row_text(13), padded("", 70) + "=ANY KEY=");
    EXPECT_EQ(kbd_getch(), 'b');
}

TEST(CampaignDay, ChanceEventsAColdAndAContribution) {
    // Candidate 0 catches a cold, candidate 1 gets a contribution, candidate
    // 2 neither; one roll each, and the amount's roll right after the event.
    events_seed =
        seed_where(4, [](const std::vector<int>& d) { return d[0] % 30 == 1 && d[1] % 30 == 2 && d[3] % 30 > 2; });
    const int amount = draws_after(events_seed, 3)[2] % 200 + 300;
    static int16_t stamina_after, money_after;
    static int rolls_taken;
    std::string log = screen_log_of(
        [] {
            fresh_campaign(3);
            campaign.candidates[0].stamina = 30;
            campaign.candidates[1].money = 900;
            campaign.candidates[1].confined_days = 3;  // confined candidates too
            Rolls rolls(events_seed);
            random_events();
            rolls_taken = rolls.taken();
            stamina_after = campaign.candidates[0].stamina;
            money_after = campaign.candidates[1].money;
        },
        0);
    EXPECT_EQ(rolls_taken, 4);
    EXPECT_EQ(stamina_after, 0);           // 30 - 50, held at 0
    EXPECT_EQ(money_after, 900 + amount);  // no cap until the evening
    std::vector<std::string> all = screens(log);
    ASSERT_EQ(all.size(), 3u);  // two pauses, then the end
    EXPECT_EQ(screen_row(all[0], 5), "Cand0 got a cold ...");
    EXPECT_EQ(screen_row(all[1], 5), "Cand0 got a cold ...");
    EXPECT_EQ(screen_row(all[1], 7), "Cand1 got contribution !");
    for (int row = 1; row < 25; ++row) EXPECT_EQ(screen_row(all[2], row), "") << row;
}

TEST(CampaignDay, EndOfTheDayPaysIncomeAndCountsDownConfinement) {
    struct Case {
        int16_t money, income, money_after;
    } cases[] = {
        {990, 20, 999}, {1200, 0, 999}, {50, -200, -150}, {-32700, -200, -32768}, {999, 0, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.money << " + " << c.income);
        fresh_campaign(1);
        Candidate& only = campaign.candidates[0];
        only.money = c.money;
        only.income = c.income;
        only.confined_days = 6;  // no turn: the money is only the income's
        blank_screen();
        Rolls rolls(quiet_day_seed(1, 1));
        play_day();
        EXPECT_EQ(only.money, c.money_after);
        EXPECT_EQ(only.confined_days, 5);
        EXPECT_EQ(campaign.day, 2);
        EXPECT_EQ(rolls.taken(), 2);                   // the weather and the one chance roll
        EXPECT_EQ(row_text(2), padded("", 55) + "|");  // no "Cand0's Turn"
    }
}

TEST(CampaignDay, TurnsInRosterOrderSkipTheConfined) {
    fresh_campaign(3);
    campaign.candidates[1].confined_days = 1;
    blank_screen();
    random_seed(quiet_day_seed(3, 2));
    play_day();
    // Candidates 0 and 2 rented their first cars; 1 was confined, still paid,
    // and is free again tomorrow.
    EXPECT_EQ(campaign.candidates[0].cars, 5);
    EXPECT_EQ(campaign.candidates[1].cars, 0);
    EXPECT_EQ(campaign.candidates[2].cars, 5);
    EXPECT_EQ(campaign.candidates[0].money, 30);
    EXPECT_EQ(campaign.candidates[1].money, 130);
    EXPECT_EQ(campaign.candidates[1].confined_days, 0);
    EXPECT_EQ(campaign.weather, 2);
    // The last turn's header is still on the screen.
    EXPECT_EQ(row_text(2), padded("Cand2's Turn", 55) + "|");
}
