// The transcript: what the game says, as lines of plain text, for a
// reader who cannot see the picture (--display=text, --speak, the page's
// live region). The screen is read as a person reads it, region by region
// in the order of its table (screens/regions.h): the day and the weather,
// whose turn, the menu down each column with the choice marked ("> Car"),
// the candidate panel as a label and a value a line ("Money 95"), a bar
// chart as every name with its number.
//
// At a wait for a key the whole screen is said, unless it is the screen
// said at the wait before with one line changed at most: then the marker
// that moved, the characters typed or the line that changed. At a wait
// for ticks (a message, a computer's turn), what is new: the lines that
// changed, and in a region with one of them, the lines drawn again since
// the wait before (a computer's "Car" after another's, on a cleared area).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// One line of a screen's reading: where it starts, in which region.
struct spoken_line {
    int region;  // its place in the reading order
    int row;     // -1 for a bar chart's lines, which stand on no one row
    int col;
    std::string text;  // without its marker
    bool marked;       // a ">" or "=>" just before it
    bool chart;        // a bar chart's: said whole when any of it is new
};

class transcript {
public:
    // The lines to say for this screen (the screen log's text of its 25
    // rows, and the toolkit's marks of its cells: of those drawn over, only
    // the ones that hold a glyph the game wrote are text) showing the
    // screen `shown` (a ScreenShown); the candidates' names, in roster
    // order, read a chart. key_wait: the game waits for a key now. stamps:
    // each row's (scr_row), which changes when the row is drawn; nullptr
    // when rows are known by their text alone.
    std::vector<std::string> next(const std::string& screen, const uint8_t (*marks)[80],
                                  const std::vector<std::string>& names, int16_t shown, bool key_wait,
                                  const uint64_t* stamps = nullptr);

    // The whole screen in reading order, as next says it at a new screen.
    static std::vector<spoken_line> read(const std::string& screen, const uint8_t (*marks)[80],
                                         const std::vector<std::string>& names, int16_t shown);

private:
    std::vector<spoken_line> before_;
    int16_t shown_before_ = -1;
    std::vector<uint64_t> stamps_before_;
};

}  // namespace app
