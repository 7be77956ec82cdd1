// The transcript: what the game says, as lines of plain text, for a
// reader who cannot see the picture (--display=text, --speak, the page's
// live region). At each wait the text grid is read as the screen log reads
// it, and the phrases that are new since the wait before are said, each
// on a line of its own: a marker moved onto a choice says the choice; a
// bar chart is said as its numbers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace app {

// One candidate's figure of a bar chart: the name and the number over
// the bar.
struct chart_entry {
    std::string name;
    std::string count;
};

class transcript {
public:
    // The lines to say for this screen (the screen log's text of its 25
    // rows, and the toolkit's marks of its cells: of those drawn over, only
    // the ones that hold a glyph the game wrote are text); the candidates'
    // names, in roster order, read a chart.
    std::vector<std::string> next(const std::string& screen, const uint8_t (*marks)[80],
                                  const std::vector<std::string>& names);

private:
    struct phrase {
        std::string text;  // without its marker
        bool marked;       // a ">" or "=>" just before it
    };
    // Where each phrase of the screen before starts: (row, column).
    std::map<std::pair<int, int>, phrase> before_;
    std::vector<chart_entry> chart_before_;
};

}  // namespace app
