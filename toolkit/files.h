// The game's data files, opened by name. A bare name (no "/" in it) that is
// not a readable file in the current folder is looked for in the folders
// the run gives, in their order; a name with a folder in it is taken as it
// is. A run may name another folder that relative names start from.
#pragma once

#include <string>
#include <vector>

constexpr int FILE_PATH_CHARS = 4095;

// The folders to look in after the current one; none until the run sets
// them, so that the game alone opens files by the names it is given.
void file_set_folders(const std::vector<std::string>& folders);

// The folder relative names start from in place of the current one ("":
// the current folder again).
void file_set_base(const std::string& folder);

// Writes into out (FILE_PATH_CHARS + 1 bytes) the path to open for name:
// the name itself (from the base folder) when it has a "/", is empty, or
// is a readable file in the current folder; else folder/name for the first
// folder that has it as a readable file; else the name itself.
void file_find(const char* name, char* out);
