// The campaign screen: the day header and the divider, the daily chance
// events, the work area left of the divider, and the two pauses.

#include "campaign/campaign.h"
#include "screens/regions.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"

namespace {

// Indexed by weather - 1; the blanks are part of the names.
constexpr char WEATHER_NAMES[3][8] = {" Fine  ", "Clouds", " Rain "};


}  // namespace

void show_day_header() {
    campaign.shown = SHOWN_DAY;
    // The divider, one "|" a row.
    for (int row = 0; row <= campaign.last_row; ++row) {
        scr_goto(DIVIDER_COL, row);
        scr_printf("|");
    }
    // The header, over the previous day's.
    scr_goto(0, 0);
    scr_printf("== %d. day ==   %s", campaign.day, WEATHER_NAMES[campaign.weather - 1]);
}

void random_events() {
    // The work area blanked from row 2.
    clear_work_area(2);
    // One roll below 30 for every candidate, confined or not.
    for (int i = 0; i < campaign.candidate_count; ++i) {
        Candidate& c = campaign.candidates[i];
        int16_t event = roll(30);
        if (event == 1) {
            // A cold.
            scr_goto(0, 5);
            scr_printf("%s got a cold ...", c.name);
            c.stamina = sat16(c.stamina - 50);
            if (c.stamina < 0) c.stamina = 0;
            message_pause();
        } else if (event == 2) {
            // A contribution of 300 to 499.
            scr_goto(0, 7);
            scr_printf("%s got contribution !", c.name);
            c.money = sat16(c.money + roll(200) + 300);
            message_pause();
        }
    }
    // The work area blanked from row 1 again.
    clear_work_area(1);
}

void clear_work_area(int first_row) {
    for (int row = first_row; row <= campaign.last_row; ++row) {
        scr_goto(0, row);
        scr_blanks(WORK_AREA_COLS);
    }
}

uint16_t message_pause_ticks(int16_t wait) { return static_cast<uint16_t>(wait * 5 + 1); }

void message_pause() { wait_message(message_pause_ticks(campaign.wait)); }

void press_any_key() {
    scr_puts_at(PRESS_COL, campaign.last_row / 2, "= PRESS =");
    scr_puts_at(PRESS_COL, campaign.last_row / 2 + 1, "=ANY KEY=");
    campaign.reads = READS_ANYONE;
    kbd_getch();
}
