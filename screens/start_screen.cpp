// The title screen: the picture and the three settings of the run (Wait,
// Days, File), changed with Space, chosen with Up and Down; Enter starts
// the game, Esc leaves it.
#include <cstring>

#include "campaign/campaign.h"
#include "pc/keys.h"
#include "screens/regions.h"
#include "screens/screens.h"
#include "toolkit/gfx.h"
#include "toolkit/keyboard.h"
#include "toolkit/pic.h"
#include "toolkit/run.h"
#include "toolkit/screen.h"

namespace {

constexpr int PATH_COL = 36;                           // where "File: " ends
constexpr int PATH_SHOWN_CHARS = 42;                   // the most of a path the row shows, up to column 77
constexpr int PATH_TAIL_CHARS = PATH_SHOWN_CHARS - 3;  // after "..."
constexpr int PATH_BLANK_LAST_COL = 78;

// Blanks `count` cells from (col, row).
void blank_cells(int col, int row, int count) {
    scr_goto(col, row);
    scr_blanks(count > 80 ? 80 : count);
}

// The path as the File line shows it: whole when it fits the row, else
// "..." and its end, so the line never runs off its row.
const char* path_shown(char* shown) {
    const char* path = campaign.roster_path;
    const size_t length = std::strlen(path);
    if (length <= PATH_SHOWN_CHARS) return path;
    std::memcpy(shown, "...", 3);
    std::memcpy(shown + 3, path + length - PATH_TAIL_CHARS, PATH_TAIL_CHARS + 1);
    return shown;
}

void show_settings() {
    const int last_row = campaign.last_row;
    scr_goto(SETTINGS_COL, last_row - 4);
    scr_printf("Wait: %d", campaign.wait);
    scr_goto(SETTINGS_COL, last_row - 3);
    scr_printf("Days: %d", campaign.days_total);
    char shown[PATH_SHOWN_CHARS + 1];
    scr_goto(SETTINGS_COL, last_row - 2);
    scr_printf("File: %-20s", path_shown(shown));
}

// Space on File: a new path typed in place of the old one; Esc keeps it.
void ask_path() {
    const int file_row = campaign.last_row - 2;
    blank_cells(PATH_COL, file_row, PATH_BLANK_LAST_COL - PATH_COL + 1);
    scr_goto(PATH_COL, file_row);
    char line[LINE_BUFFER_SIZE];
    const int16_t entered = read_line(line);

    // A long line runs past the row's end into the start of the next row;
    // take all of what was typed off the screen before the line is drawn
    // again (on Esc the entry has already blanked its own spill).
    blank_cells(PATH_COL, file_row, 80 - PATH_COL);
    if (entered == 1) {
        const int typed = static_cast<int>(std::strlen(line)) - 1;
        if (typed > 80 - PATH_COL) blank_cells(0, file_row + 1, typed - (80 - PATH_COL));
        line[typed] = '\0';
        std::memcpy(campaign.roster_path, line, typed + 1);
    }
}

}  // namespace

void start_screen() {
    const int last_row = campaign.last_row;
    campaign.reads = READS_START;
    campaign.shown = SHOWN_START;

    gfx_clear();
    pic_show("kavotia.cg2", 0, 150, 30);
    scr_puts_at(20, last_row, START_FOOTER);
    int selected = 0;

    for (;;) {
        show_settings();
        scr_puts_at(SETTINGS_MARKER_COL, last_row - 4 + selected, "=>");

        const uint16_t key = kbd_read();
        scr_puts_at(SETTINGS_MARKER_COL, last_row - 4 + selected, "  ");
        const int scan = key_scan(key);
        const char c = static_cast<char>(key_char(key));

        if (c == CH_ESC) {
            scr_clear_rows(last_row);
            scr_cursor_on();
            run_exit(1);
        }
        if (scan == SCAN_DOWN) {
            if (selected < 2) selected++;
        } else if (scan == SCAN_UP) {
            if (selected > 0) selected--;
        }
        if (c == CH_SPACE) {
            if (selected == 0) {
                campaign.wait++;
                if (campaign.wait > 2) campaign.wait = 0;
            } else if (selected == 1) {
                campaign.days_total++;
                if (campaign.days_total > 60) campaign.days_total = 10;
            } else {
                ask_path();
            }
        }
        if (c == CH_ENTER || c == CH_LINE_FEED) break;
    }

    gfx_clear();
    scr_goto(0, 0);
}
