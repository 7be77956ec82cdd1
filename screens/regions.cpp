// The regions of every screen, and the fixed texts the screens draw there.
#include "screens/regions.h"

// The index of a text is the entry menu_select returns and player_command switches on, so a new
// order here needs the same order in that switch. Entries 0 to 3 fill the first column, 4 to 7 the
// second.
const char* const TURN_MENU[TURN_MENU_ENTRIES] = {
    "Information", "Speech(PWR10-30)", "Employ", "Car", "Poster", "Rest", "Scandal(PWR50, MNY50)", "Bribe(PWR50)",
};

const char PANEL_TITLE[] = "- Candidate Data -";
// Each label is padded to ten characters so the values after them line up. The order must match
// the figures array in show_candidate_panel.
const char* const PANEL_LABELS[PANEL_FIGURES] = {
    " Intellect", "Attraction", "    Income", "     Youth", "     Money",
    "       Car", "Campaigner", "    Poster", "   Stamina",
};

const char START_FOOTER[] = "-- Space to Select, Enter to Start --";
const char SETUP_TITLE[] = "-- Set up candidates(Spc:MAN/COM, Enter:OK) --";

namespace {

constexpr int16_t LAST = TEXT_LAST_ROW;
constexpr int16_t RIGHT = TEXT_COLUMNS - 1;
constexpr int16_t WORK_LAST_COL = DIVIDER_COL - 1;
constexpr int16_t PANEL_LAST_ROW = PANEL_FIRST_FIGURE_ROW + PANEL_FIGURES - 1;

// The campaign screen's header and panel, read in the orders given.
constexpr ScreenRegion header(int16_t order) { return {"day", 0, 0, 0, WORK_LAST_COL, order, REGION_LINES, 0}; }
// Takes in rows 0 to 2, the panel's title and the candidate's name. The order is a parameter
// because screens with more work-area regions read the panel later: third on WORK, fifth on TURN.
constexpr ScreenRegion panel_head(int16_t order) {
    return {"candidate", 0, PANEL_NAME_ROW, DIVIDER_COL + 1, RIGHT, order, REGION_LINES, 0};
}
constexpr ScreenRegion panel_figures(int16_t order) {
    return {"figures", PANEL_FIRST_FIGURE_ROW, PANEL_LAST_ROW, DIVIDER_COL + 1, RIGHT, order, REGION_FIGURES, 0};
}

// With the last row at 24, the settings take rows 20 to 22, the path row 23 and the key help row
// 24.
constexpr ScreenRegion START[] = {
    {"settings", SETTINGS_FIRST_ROW, SETTINGS_FIRST_ROW + 2, SETTINGS_MARKER_COL, RIGHT, 1, REGION_LINES, 0},
    // A path typed longer than the File row runs on into the next.
    {"path", SETTINGS_FIRST_ROW + 3, SETTINGS_FIRST_ROW + 3, 0, RIGHT, 2, REGION_LINES, 0},
    {"keys", LAST, LAST, 0, RIGHT, 3, REGION_LINES, 0},
};
constexpr ScreenRegion SETUP[] = {
    {"title", 0, 0, 0, RIGHT, 1, REGION_LINES, 0},
    {"candidates", SETUP_FIRST_ROW, LAST, 0, RIGHT, 2, REGION_FIGURES, 0},
};
// The day, its events, a computer's turn, a question, a message.
constexpr ScreenRegion WORK[] = {
    header(1),
    {"work", 1, LAST, 0, WORK_LAST_COL, 2, REGION_LINES, 0},
    panel_head(3),
    panel_figures(4),
};
// The menu's eight entries in two columns take rows 4 to 7, so the question region starts at row 8
// and takes in the quit question on row 9.
constexpr ScreenRegion TURN[] = {
    header(1),
    {"turn", 1, TURN_MENU_ROW - 1, 0, WORK_LAST_COL, 2, REGION_LINES, 0},
    {"menu", TURN_MENU_ROW, TURN_MENU_ROW + TURN_MENU_ENTRIES / 2 - 1, TURN_MENU_COL, WORK_LAST_COL, 3, REGION_CHOICES,
     TURN_MENU_STEP},
    {"question", TURN_MENU_ROW + TURN_MENU_ENTRIES / 2, LAST, 0, WORK_LAST_COL, 4, REGION_LINES, 0},
    panel_head(5),
    panel_figures(6),
};
// The choices start on the question's own row, not on LIST_ROW, because speech() puts its two
// choices there, while a candidate list has its question there and the names below.
constexpr ScreenRegion CHOICE[] = {
    header(1),
    {"turn", 1, LIST_QUESTION_ROW - 1, 0, WORK_LAST_COL, 2, REGION_LINES, 0},
    {"choices", LIST_QUESTION_ROW, LAST, LIST_MARKER_COL, WORK_LAST_COL, 3, REGION_CHOICES, LIST_COL_STEP},
    panel_head(4),
    panel_figures(5),
};
constexpr ScreenRegion TITLE[] = {
    {"title", 0, LAST, 0, RIGHT, 1, REGION_LINES, 0},
};
// The message lies inside the chart's rows, so these two regions overlap; the order has the chart
// read first.
constexpr ScreenRegion CHART[] = {
    {"chart", 0, LAST, 0, RIGHT, 1, REGION_CHART, 0},
    {"message", 2, LAST - 1, 0, RIGHT, 2, REGION_LINES, 0},
};

// Takes the count from the array's type, so a row added to a table is counted without another
// change. The pointer stays valid because the tables have static storage.
template <size_t N>
constexpr ScreenRegions regions_of(const ScreenRegion (&table)[N]) {
    return {table, static_cast<int16_t>(N)};
}

}  // namespace

ScreenRegions screen_regions(int16_t shown) {
    switch (shown) {
        case SHOWN_START: return regions_of(START);
        case SHOWN_SETUP: return regions_of(SETUP);
        case SHOWN_DAY:
        case SHOWN_QUESTION:
        case SHOWN_MESSAGE: return regions_of(WORK);
        case SHOWN_TURN: return regions_of(TURN);
        case SHOWN_CHOICE: return regions_of(CHOICE);
        case SHOWN_ROSTER:
        case SHOWN_TITLE:
        case SHOWN_CLOSING: return regions_of(TITLE);
        case SHOWN_CHART: return regions_of(CHART);
        // An unlisted value gives a null pointer with count 0, so a loop up to count never touches
        // the pointer.
        default: return {nullptr, 0};
    }
}
