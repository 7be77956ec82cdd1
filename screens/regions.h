// Where each screen puts what it shows: for every screen the game draws
// (campaign.shown), its regions, each with a name, its rows and columns,
// the place it takes when the screen is read aloud, and how it is read.
// The screens draw their fixed texts and places from these tables, so a
// reader of the tables reads what is drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "campaign/campaign.h"
#include "pc/text_grid.h"

// How a region is read.
enum RegionKind : int16_t {
    REGION_LINES = 0,  // its phrases row by row, left to right
    REGION_CHOICES,    // a marker's choices, in columns `step` apart: down each column, then the next
    REGION_FIGURES,    // a row a figure: its label and its value
    REGION_CHART,      // a bar chart: the captions, then every name with its number
};

struct ScreenRegion {
    const char* name;
    int16_t first_row;
    int16_t last_row;
    int16_t first_col;
    int16_t last_col;
    int16_t order;  // read after every region of a smaller order
    int16_t kind;   // a RegionKind
    int16_t step;   // REGION_CHOICES: the columns between one column of choices and the next
};

struct ScreenRegions {
    const ScreenRegion* regions;
    int16_t count;
};

// The regions of a screen (a ScreenShown); none for SHOWN_NOTHING.
ScreenRegions screen_regions(int16_t shown);

// The campaign screen: the day's header on the top row, the divider, the
// work area left of it and the candidate panel right of it.
constexpr int16_t DIVIDER_COL = 55;
constexpr int16_t WORK_AREA_COLS = 53;
constexpr int16_t TURN_ROW = 2;  // "X's Turn"

// The turn menu: eight entries in two columns of four, the first marker
// at (TURN_MENU_COL, TURN_MENU_ROW), in menu_select's order (down the
// first column, then down the second).
constexpr int16_t TURN_MENU_ENTRIES = 8;
constexpr int16_t TURN_MENU_COL = 1;
constexpr int16_t TURN_MENU_ROW = 4;
constexpr int16_t TURN_MENU_STEP = 20;
extern const char* const TURN_MENU[TURN_MENU_ENTRIES];

// The candidate panel: its title, the name, and nine figures, each label
// right-aligned in ten columns before its value.
constexpr int16_t PANEL_COL = 59;
constexpr int16_t PANEL_LABEL_COL = 60;
constexpr int16_t PANEL_NAME_COL = 62;
constexpr int16_t PANEL_NAME_ROW = 2;
constexpr int16_t PANEL_FIRST_FIGURE_ROW = 3;
constexpr int16_t PANEL_FIGURES = 9;
extern const char PANEL_TITLE[];
extern const char* const PANEL_LABELS[PANEL_FIGURES];

// A list of the candidates to choose from (Information, Scandal): its
// question on the row above, two columns LIST_COL_STEP apart.
constexpr int16_t LIST_QUESTION_ROW = 4;
constexpr int16_t LIST_MARKER_COL = 1;
constexpr int16_t LIST_ROW = 5;
constexpr int16_t LIST_COL_STEP = 15;

// The start screen's settings, above its bottom row.
constexpr int16_t SETTINGS_COL = 30;
constexpr int16_t SETTINGS_MARKER_COL = 28;
constexpr int16_t SETTINGS_FIRST_ROW = TEXT_LAST_ROW - 4;
extern const char START_FOOTER[];

// The set-up screen: the title, then a candidate a row from SETUP_FIRST_ROW.
constexpr int16_t SETUP_FIRST_ROW = 2;
extern const char SETUP_TITLE[];

// The "press any key" sign, right of the middle row.
constexpr int16_t PRESS_COL = 70;
