// The game's data files, looked for in the current folder (or the folder
// the run names instead) and then in the folders the run gives, or held in
// memory by the run.
#include "toolkit/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "pc/dos_file.h"
#include "toolkit/installed_host.h"

GAME_STATE DataFiles data_files;

namespace {

// A file there that can be read: no folder, no pipe, no device.
bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

void copy_path(const std::string& path, char* out) {
    const size_t n = path.size() < FILE_PATH_CHARS ? path.size() : FILE_PATH_CHARS;
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
}

const HeldFile* held_file(const char* name) {
    for (const HeldFile& file : data_files.held)
        if (file.name == name) return &file;
    return nullptr;
}

}  // namespace

const DataFiles& file_data() { return data_files; }

void file_find(const char* name, char* out) {
    const std::string& base_folder = data_files.base;
    std::string given = name;
    if (!given.empty() && given[0] != '/' && !base_folder.empty() &&
        base_folder.size() + 1 + given.size() <= FILE_PATH_CHARS)
        given = base_folder + "/" + given;
    copy_path(given, out);
    if (given.empty() || std::strchr(name, '/') != nullptr || is_file(given)) return;
    for (const std::string& folder : data_files.folders) {
        const std::string path = folder + "/" + name;
        if (path.size() <= FILE_PATH_CHARS && is_file(path)) {
            copy_path(path, out);
            return;
        }
    }
}

bool file_is_held(const char* name) { return held_file(name) != nullptr; }

std::FILE* file_open_read(const char* name) {
    if (const HeldFile* file = held_file(name)) {
        static char nothing = 0;  // an empty file's bytes
        return fmemopen(file->size > 0 ? const_cast<char*>(file->bytes) : &nothing, file->size, "r");
    }
    char path[FILE_PATH_CHARS + 1];
    file_find(name, path);
    return dos_open_read(path);
}
