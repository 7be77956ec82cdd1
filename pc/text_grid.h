// The PC's text grid over the graphics image: 80 columns by 25 rows of
// 8x8 character cells.
#pragma once

constexpr int TEXT_COLUMNS = 80;
constexpr int TEXT_ROWS = 25;
constexpr int TEXT_LAST_ROW = TEXT_ROWS - 1;
constexpr int CELL_PIXELS = 8;  // a cell's width and height
