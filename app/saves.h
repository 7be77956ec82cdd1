// The saves folder: every game played in the window or the terminal is
// recorded there, one file per game named by the time it began.
#pragma once

#include <ctime>
#include <string>

#include "app/recorder.h"

namespace app {

// How many finished games the folder keeps; older ones are removed.
constexpr size_t FINISHED_SAVES_KEPT = 20;

// $XDG_STATE_HOME/kavotia, or ~/.local/state/kavotia; "" with the reason in
// error when there is no home to put it in.
std::string saves_folder(std::string& error);

// Makes the folder and any missing parents (readable by the user alone).
bool make_saves_folder(const std::string& dir, std::string& error);

// A name for a game begun at `when` (local time) that no file in dir has
// yet: 2024-03-09_21-04-55.rec, else with -2, -3, ... before the dot.
std::string new_save_name(const std::string& dir, std::time_t when);

// A new game in the saves folder, made with any missing folders and
// recorded by `record`; returns the folder, or "" with the reason (and the
// path it concerns) in error.
std::string create_save(recorder& record, std::string& error);

// The unfinished game played last (the latest written) that can be
// continued, or "".
std::string latest_unfinished_save(const std::string& dir);

// Removes the finished games but the `keep` written last.
void prune_finished_saves(const std::string& dir, size_t keep = FINISHED_SAVES_KEPT);

// The command that continues the save at path, as the shell takes it
// typed: the program as PATH finds it (else its own path), and --resume
// alone for a save of the saves folder (the one written last).
std::string resume_command(const std::string& save, bool in_saves_folder);

}  // namespace app
