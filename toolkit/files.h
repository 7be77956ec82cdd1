// The game's data files, opened by name. A bare name (no "/" in it) that is
// not a readable file in the current folder is looked for in the folders
// the run gives, in their order; a name with a folder in it is taken as it
// is. A run may name another folder that relative names start from, and
// may hold files in memory that the game then opens by their names
// without the disk.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

constexpr int FILE_PATH_CHARS = 4095;

// A data file the run holds in memory: the game opens it by this name,
// exactly as it names it, and reads these bytes. The bytes are the run's
// and stay where they are for as long as the game plays.
struct HeldFile {
    std::string name;
    const char* bytes;
    size_t size;
};

// Where a run's data files come from, given as the toolkit is made fresh
// (toolkit_reset): none of it until a run gives it, so that the game alone
// opens files by the names it is given.
struct DataFiles {
    std::vector<std::string> folders;  // looked in after the current one
    std::string base;                  // where relative names start; "" for the current folder
    std::vector<HeldFile> held;        // opened by name before any folder
};

// The data files of the run now.
const DataFiles& file_data();

// Writes into out (FILE_PATH_CHARS + 1 bytes) the path to open for name:
// the name itself (from the base folder) when it has a "/", is empty, or
// is a readable file in the current folder; else folder/name for the first
// folder that has it as a readable file; else the name itself.
void file_find(const char* name, char* out);

// The file the game names opened for reading: the held file of that name,
// else the file file_find gives when it is a regular file that can be read
// (pc/dos_file.h); nullptr for neither.
std::FILE* file_open_read(const char* name);

// Whether the game's name is one of the held files.
bool file_is_held(const char* name);
