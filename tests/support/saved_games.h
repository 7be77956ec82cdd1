// The games a test saves: a saves folder of its own, the files in it, and
// a recording read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/recording.h"

// Points XDG_STATE_HOME at a new temporary folder, so that the games this
// test starts in a window or a terminal save themselves there alone; the
// folder they save in.
std::string fresh_saves_folder();

// The games saved in that folder, by name.
std::vector<std::string> saved_games(const std::string& folder);

// The one game saved in that folder, once there is one ("" when none came
// within 20 s).
std::string only_saved_game(const std::string& folder);

// The recording in a file (empty when it cannot be read), and the keys of
// a key script.
app::recording recording_in(const std::string& path);
std::vector<uint16_t> script_keys(const std::string& script);
