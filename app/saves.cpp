// The saves folder and the games in it.
#include "app/saves.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/key_script.h"
#include "app/recording.h"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr const char* SAVE_SUFFIX = ".rec";

struct save_file {
    std::string path;
    fs::file_time_type written;
};

// The saves in dir, the latest written first (by name when two were
// written in the same instant).
std::vector<save_file> saves_in(const std::string& dir) {
    std::vector<save_file> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != SAVE_SUFFIX || !it->is_regular_file(ec)) continue;
        const fs::file_time_type written = it->last_write_time(ec);
        if (ec) continue;
        out.push_back({p.string(), written});
    }
    std::sort(out.begin(), out.end(), [](const save_file& a, const save_file& b) {
        return a.written != b.written ? a.written > b.written : a.path > b.path;
    });
    return out;
}

bool read_save(const std::string& path, recording& rec) {
    std::string text, why;
    return read_script_file(path, text, why) && parse_recording(text, rec, why);
}

}  // namespace

std::string saves_folder(std::string& why) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/kavotia";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') {
        why = "neither XDG_STATE_HOME nor HOME says where to keep it";
        return "";
    }
    return std::string(home) + "/.local/state/kavotia";
}

bool make_saves_folder(const std::string& dir, std::string& why) {
    // Each missing folder on the way, as mkdir -p would, for the user alone.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            why = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = dir + ": not a folder";
        return false;
    }
    return true;
}

std::string new_save_name(const std::string& dir, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    for (int n = 1;; ++n) {
        std::string path = dir;
        path += '/';
        path += stamp;
        if (n > 1) {
            path += '-';
            path += std::to_string(n);
        }
        path += SAVE_SUFFIX;
        if (access(path.c_str(), F_OK) != 0) return path;
    }
}

std::string latest_unfinished_save(const std::string& dir) {
    for (const save_file& save : saves_in(dir)) {
        recording rec;
        if (read_save(save.path, rec) && rec.version >= 2 && rec.end != recording_end::finished)
            return save.path;
    }
    return "";
}

void prune_finished_saves(const std::string& dir, size_t keep) {
    size_t finished = 0;
    for (const save_file& save : saves_in(dir)) {
        recording rec;
        if (!read_save(save.path, rec) || rec.end != recording_end::finished) continue;
        if (++finished > keep) {
            std::error_code ignored;
            fs::remove(save.path, ignored);
        }
    }
}

}  // namespace app
