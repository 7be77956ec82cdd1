// The game's data files, opened by name. A bare name (no "/" in it) that is
// not in the current folder is looked for in the folders the run gives, in
// their order; a name with a folder in it is taken as it is.
#pragma once

#include <string>
#include <vector>

constexpr int FILE_PATH_CHARS = 4095;

// The folders to look in after the current one; none until the run sets
// them, so that the game alone opens files by the names it is given.
void file_set_folders(const std::vector<std::string>& folders);

// Writes into out (FILE_PATH_CHARS + 1 bytes) the path to open for name:
// the name itself when it has a "/", is empty, or is in the current folder;
// else folder/name for the first folder that has it; else the name itself.
void file_find(const char* name, char* out);
