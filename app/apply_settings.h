// The settings applied to a run: the settings file read before the command line
// (which beats it), and written back for --save-settings.
#pragma once

#include <string>
#include <vector>

#include "app/options.h"

namespace app {

// The settings file this command line asks for: --config's, none for
// --no-config or for --display=none without --config, else the user's.
std::string settings_file_for(const std::vector<std::string>& args);

// Reads the settings file of this command line (not yet parsed) into opts,
// and gives the game's defaults it sets as game options to go before the
// command line's. Each bad line is reported on standard error. Returns 2
// when a file named with --config cannot be read (and is not to be made by
// --save-settings), else 0.
int apply_settings(const std::vector<std::string>& args, options& opts, std::vector<std::string>& game_defaults);

// The settings file --save-settings writes: --config's, else the user's
// (empty when no HOME says where that is).
std::string settings_file_to_save(const std::vector<std::string>& args);

// Writes the host's choices of opts (display, palette, fullscreen, size,
// scaling) into the settings file, keeping its other lines. False after a
// failure, said in one line on standard error.
bool save_settings(const std::vector<std::string>& args, const options& opts);

}  // namespace app
