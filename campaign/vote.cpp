// Voting day: the vote counted out as a growing bar chart, the winner's bar
// flashed, the winner announced, and the closing screen.
#include "campaign/campaign.h"
#include "campaign/real_math.h"
#include "campaign/report.h"
#include "toolkit/gfx.h"
#include "toolkit/pic.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"

namespace {

constexpr int COUNT_STEPS = 81;

}  // namespace

void voting_day() {
    const int16_t last_row = campaign.last_row;
    // The title.
    campaign.shown = SHOWN_TITLE;
    scr_clear_rows(last_row);
    scr_puts_at(30, last_row / 2, "--- Voting day has come !! ---");
    message_pause();
    scr_clear_rows(last_row);
    // The support of every candidate, tallied.
    int32_t raw[MAX_CANDIDATES];
    int32_t total = tally_support(raw);
    campaign.shown = SHOWN_CHART;
    results.vote_taken = 1;
    for (int i = 0; i < campaign.candidate_count; ++i) results.vote[i] = raw[i];
    // The winner, found before the count: of equal values the first.
    int16_t winner = 0;
    for (int16_t i = 1; i < campaign.candidate_count; ++i) {
        if (raw[i] > raw[winner]) winner = i;
    }
    results.winner = winner;
    int16_t percent[MAX_CANDIDATES] = {};
    // The count, in 81 steps; every bar only grows. Each step writes the
    // whole chart over the one before; after the first, what that would
    // leave as it was is not drawn again: the captions, the counts and bars
    // that did not move, and the names, unless one of them rings a bell or
    // moves the cursor back (then every name, in order, at every step).
    const bool names_alike = names_write_alike();
    int32_t drawn[MAX_CANDIDATES];
    for (int step = 0; step < COUNT_STEPS; ++step) {
        int32_t shown[MAX_CANDIDATES];
        for (int i = 0; i < campaign.candidate_count; ++i) {
            percent[i] += roll(2) + 1;
            if (percent[i] > 100 || step == COUNT_STEPS - 1) percent[i] = 100;
            shown[i] = raw[i] * percent[i] / 100;
        }
        if (step == 0) {
            show_standings(shown, total);
            for (int i = 0; i < campaign.candidate_count; ++i) drawn[i] = shown[i];
        } else {
            if (!names_alike) {
                for (int16_t i = 0; i < campaign.candidate_count; ++i) show_name(i);
            }
            for (int16_t i = 0; i < campaign.candidate_count; ++i) {
                const int32_t height = bar_height(shown[i], total);
                if (height != drawn[i]) show_count(i, height, drawn[i]);
                drawn[i] = height;
            }
        }
        scr_pace(1);
    }
    // The column around the winner's bar flashes three times.
    for (int i = 0; i < 3; ++i) {
        gfx_box(winner * 80 + 20, 30, winner * 80 + 60, 180, GFX_TOGGLE);
        wait_ticks(10);
        gfx_box(winner * 80 + 20, 30, winner * 80 + 60, 180, GFX_TOGGLE);
        wait_ticks(10);
    }
    // The winner named in the middle of the screen.
    const Candidate& elected = campaign.candidates[winner];
    scr_goto(30, last_row / 2);
    scr_printf("  %s has been elected !  ", elected.name);
    press_any_key();
    campaign.shown = SHOWN_CLOSING;
    scr_clear_rows(last_row);
    // The closing screen; a person who won is greeted with a picture.
    scr_goto(45, last_row / 3);
    scr_printf("%s ...  ", elected.name);
    scr_goto(45, last_row / 3 + 2);
    if (elected.is_human) {
        scr_printf("CONGRATUATIONS on you Election !  ");
        gfx_frame(0, 40, 330, 160, GFX_SET);
        gfx_frame(2, 42, 328, 158, GFX_SET);
        pic_show("kavotia.cg2", 1, 10, 50);
    } else {
        scr_printf(" has been elected !  ");
    }
    // A key, then the screen cleared.
    press_any_key();
    scr_clear_rows(last_row);
}
