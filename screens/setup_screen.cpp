// The set-up screen: the roster loaded and listed with its traits, and each
// candidate marked as played by a person ("[MAN]") or the computer ("[COM]").
#include "campaign/campaign.h"
#include "pc/keys.h"
#include "screens/regions.h"
#include "screens/screens.h"
#include "toolkit/keyboard.h"
#include "toolkit/run.h"
#include "toolkit/screen.h"

namespace {

const char* tag(const Candidate& c) { return c.is_human ? "[MAN]" : "[COM]"; }

}  // namespace

bool setup_ends_with(uint16_t key) { return key_char(key) == CH_ENTER || key_char(key) == CH_LINE_FEED; }

void setup_candidates() {
    // Without a usable roster the program ends here.
    campaign.shown = SHOWN_ROSTER;
    campaign.candidate_count = static_cast<int16_t>(load_roster());
    if (campaign.candidate_count == 0) {
        scr_cursor_on();
        run_exit(0);
    }
    // The title and one line for every candidate.
    campaign.shown = SHOWN_SETUP;
    scr_clear_rows(campaign.last_row);
    scr_puts_at(0, 0, SETUP_TITLE);
    for (int i = 0; i < campaign.candidate_count; ++i) {
        const Candidate& c = campaign.candidates[i];
        scr_goto(1, i + SETUP_FIRST_ROW);
        scr_printf("%s", tag(c));
        scr_printf("%-10s Intellect%3dAttraction%3d    Income%3d     Youth%3dConscience%2d", c.name, c.intellect,
                   c.attraction, c.income, c.youth, c.conscience);
    }
    // The marker starts on the first candidate.
    int selected = 0;
    // Until Enter, the creator's keys.
    campaign.reads = READS_CREATOR;
    for (;;) {
        scr_goto(0, selected + SETUP_FIRST_ROW);
        scr_printf(">");
        const uint16_t key = kbd_read();
        scr_goto(0, selected + SETUP_FIRST_ROW);
        scr_printf(" ");
        const int scan = key_scan(key);
        const int character = key_char(key);
        if (scan == SCAN_DOWN && selected < campaign.candidate_count - 1) ++selected;
        if (scan == SCAN_UP && selected > 0) --selected;
        if (character == CH_SPACE) {
            Candidate& c = campaign.candidates[selected];
            c.is_human = static_cast<int16_t>(1 - c.is_human);
            scr_goto(1, selected + SETUP_FIRST_ROW);
            scr_printf("%s", tag(c));
        }
        if (setup_ends_with(key)) break;
    }
    // The screen blanked for the campaign.
    scr_clear_rows(campaign.last_row);
}
