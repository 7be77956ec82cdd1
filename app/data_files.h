// The folders the game's data files are looked for in. A file named by a
// bare name (no "/" in it) is taken from the current folder when it is
// there, else from the first of these folders that has it (toolkit/files.h):
//
//   $XDG_DATA_HOME/kavotia        (default ~/.local/share/kavotia)
//   <the program's folder>/../share/kavotia
//   each of $XDG_DATA_DIRS/kavotia (default /usr/local/share:/usr/share)
//
// A name with a folder in it is taken as it is.
#pragma once

#include <string>
#include <vector>

namespace app {

// What the search folders are made from.
struct data_environment {
    std::string home;           // $HOME
    std::string xdg_data_home;  // $XDG_DATA_HOME
    std::string xdg_data_dirs;  // $XDG_DATA_DIRS
    std::string program;        // the program's own file (/proc/self/exe)
};

// The environment of this process.
data_environment data_environment_now();

// The folders after the current one, in order, each once. Relative entries
// of the XDG variables are ignored, as the XDG rules say.
std::vector<std::string> data_folders(const data_environment& env);

// The current folder, as a recording keeps it ("" when it cannot be known).
std::string current_folder();

}  // namespace app
