// What the tests of the player screens share: playing the game headless on
// a small roster with a key script, reading its report, and finding a seed
// that brings a campaign into the state a case needs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/game_run.h"

// The end-of-run report, as far as the tests read it.
struct report_view {
    bool valid = false;
    std::map<std::string, long> top;  // seed, exit_status, days_total, day, weather, winner
    bool has_winner = false;
    std::vector<std::map<std::string, long>> candidates;  // every numeric field
    std::vector<std::string> names;
    std::vector<long> survey, vote;  // empty when null
};

report_view parse_report(const std::string& json);

struct play_result {
    game_result game;
    report_view report;
    std::vector<std::string> blocks;  // every screen of the log
};

// Plays the game in a fresh folder holding the built pictures and this
// roster (as "r.dat", passed with -lr.dat), with the seed, the key script
// and any further arguments. An empty roster text passes no -l.
play_result play_game(const std::string& roster, int seed, const std::string& keys,
                      const std::vector<std::string>& more = {});

// The first seed in [first, last] for which the run meets the condition,
// or -1. The search is the same on every run of the test.
int find_seed(const std::string& roster, const std::string& keys, const std::vector<std::string>& more,
              const std::function<bool(const play_result&)>& wanted, int first = 1, int last = 400);

// The index of the first screen at or after `from` that holds `text`, or -1.
int find_screen(const std::vector<std::string>& blocks, const std::string& text, int from = 0);

// Cell (col, row) of a screen block: the character there, ' ' past the end.
char screen_cell(const std::string& screen, int col, int row);

// Key scripts for the start screen, the set-up screen and the turn menu
// (the marker starts on Information every time).
namespace keys {
inline const std::string START = "<Enter>";
inline const std::string INFORMATION = "<Enter>";
inline const std::string SPEECH = "<Down><Enter>";
inline const std::string EMPLOY = "<Down><Down><Enter>";
inline const std::string CAR = "<Down><Down><Down><Enter>";
inline const std::string POSTER = "<Right><Enter>";
inline const std::string REST = "<Right><Down><Enter>";
inline const std::string SCANDAL = "<Right><Down><Down><Enter>";
inline const std::string BRIBE = "<Right><Down><Down><Down><Enter>";
inline const std::string QUIT = "<Esc>y";

// The set-up screen: the candidates with these indexes played by persons.
std::string setup(const std::vector<int>& persons);
// Start, then the set-up screen with these persons.
std::string begin(const std::vector<int>& persons);
// A number typed into a question, ended with Enter.
std::string number(int n);
}  // namespace keys
