// The end-of-run report's text (--report=FILE): one JSON object with the
// seed, the exit status, the calendar, every candidate's record, the survey,
// the vote and the winner, read from the game as it ended.
#pragma once

#include <string>
#include <string_view>

namespace app {

// The text as a JSON string: '"' and '\\' after a backslash, bytes below
// 32 and from 127 up as \u00XX (a name's bytes are the PC's characters).
std::string json_text(std::string_view text);

// The report as one JSON object, for a run that ends with this status.
std::string report_json(int status);

}  // namespace app
