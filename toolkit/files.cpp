// The game's data files, looked for in the current folder and then in the
// folders the run gives.
#include "toolkit/files.h"

#include <sys/stat.h>

#include <cstring>

namespace {

std::vector<std::string> search_folders;

// A file there, other than a folder.
bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void copy_path(const std::string& path, char* out) {
    const size_t n = path.size() < FILE_PATH_CHARS ? path.size() : FILE_PATH_CHARS;
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
}

}  // namespace

void file_set_folders(const std::vector<std::string>& folders) { search_folders = folders; }

void file_find(const char* name, char* out) {
    const std::string given = name;
    copy_path(given, out);
    if (given.empty() || given.find('/') != std::string::npos || is_file(given)) return;
    for (const std::string& folder : search_folders) {
        const std::string path = folder + "/" + given;
        if (path.size() <= FILE_PATH_CHARS && is_file(path)) {
            copy_path(path, out);
            return;
        }
    }
}
