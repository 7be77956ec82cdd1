// What the listener's keys answer, read as the report and the transcript
// read the game: its campaign, and the display through the toolkit.
#pragma once

#include <string>
#include <vector>

namespace app {

// The day of the days, then for the person whose turn it is (else for
// every candidate a person plays) the money, the stamina, the campaigners,
// the cars and the posters, as the candidate panel names them.
std::vector<std::string> status_lines();

// The screen shown, whole, as the transcript says a new screen.
std::vector<std::string> whole_screen_lines();

}  // namespace app
