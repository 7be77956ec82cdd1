// The game's data files, looked for in the current folder (or the folder
// the run names instead) and then in the folders the run gives.
#include "toolkit/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

std::vector<std::string> search_folders;
std::string base_folder;  // where relative names start; "" for the current folder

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

}  // namespace

void file_set_folders(const std::vector<std::string>& folders) { search_folders = folders; }

void file_set_base(const std::string& folder) { base_folder = folder; }

void file_find(const char* name, char* out) {
    std::string given = name;
    if (!given.empty() && given[0] != '/' && !base_folder.empty() &&
        base_folder.size() + 1 + given.size() <= FILE_PATH_CHARS)
        given = base_folder + "/" + given;
    copy_path(given, out);
    if (given.empty() || std::strchr(name, '/') != nullptr || is_file(given)) return;
    for (const std::string& folder : search_folders) {
        const std::string path = folder + "/" + name;
        if (path.size() <= FILE_PATH_CHARS && is_file(path)) {
            copy_path(path, out);
            return;
        }
    }
}
