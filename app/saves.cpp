// The saves folder and the games in it.
#include "app/saves.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/recording.h"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr const char* SAVE_SUFFIX = ".rec";

struct save_file {
    std::string path;
    fs::file_time_type written;
};

// A name the game gives a save: 2024-03-09_21-04-55.rec, or with -N
// before the dot.
bool is_save_name(const std::string& name) {
    constexpr std::string_view STAMP = "dddd-dd-dd_dd-dd-dd";
    if (name.size() < STAMP.size() + 4 || name.compare(name.size() - 4, 4, SAVE_SUFFIX) != 0) return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < STAMP.size(); ++i)
        if (STAMP[i] == 'd' ? !digit(name[i]) : name[i] != STAMP[i]) return false;
    const std::string_view rest(name.data() + STAMP.size(), name.size() - STAMP.size() - 4);
    if (rest.empty()) return true;
    if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0') return false;
    return std::all_of(rest.begin() + 1, rest.end(), digit);
}

// The saves in dir, the latest written first (by name when two were
// written in the same instant): regular files of the game's own names,
// never a link, nor a file put there by another hand.
std::vector<save_file> saves_in(const std::string& dir) {
    std::vector<save_file> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!is_save_name(p.filename().string()) || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const fs::file_time_type written = it->last_write_time(ec);
        if (ec) continue;
        out.push_back({p.string(), written});
    }
    std::sort(out.begin(), out.end(), [](const save_file& a, const save_file& b) {
        return a.written != b.written ? a.written > b.written : a.path > b.path;
    });
    return out;
}

// How a save ended, read from its first line and its last bytes alone, so
// that a folder of thousands of saves is gone through at once. False for
// a file that is no recording the game continues (the first kind, or not
// one at all).
bool save_end(const std::string& path, recording_end& end) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    char head[32] = {}, tail[32] = {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t size = regular ? st.st_size : 0;
    const size_t tail_size = size < static_cast<off_t>(sizeof tail) ? static_cast<size_t>(size) : sizeof tail;
    const ssize_t head_read = regular ? pread(fd, head, sizeof head, 0) : -1;
    const ssize_t tail_read = regular ? pread(fd, tail, tail_size, size - static_cast<off_t>(tail_size)) : -1;
    close(fd);
    if (head_read < 0 || tail_read != static_cast<ssize_t>(tail_size)) return false;
    if (!is_continued_recording(std::string_view(head, static_cast<size_t>(head_read)))) return false;
    end = recording_end_of(std::string_view(tail, tail_size));
    return true;
}

}  // namespace

std::string saves_folder(std::string& error) {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/kavotia";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == '\0') {
        error = "neither XDG_STATE_HOME nor HOME says where to keep it";
        return "";
    }
    return std::string(home) + "/.local/state/kavotia";
}

bool make_saves_folder(const std::string& dir, std::string& error) {
    // Each missing folder on the way, as mkdir -p would, for the user alone.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = dir + ": not a folder";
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

std::string create_save(recorder& record, std::string& error) {
    const std::string dir = saves_folder(error);
    if (dir.empty() || !make_saves_folder(dir, error)) return "";
    // Two games begun in the same second: the second takes the next name.
    std::string path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = new_save_name(dir, std::time(nullptr));
        if (record.create(path, true, error)) return dir;
        if (errno != EEXIST) break;
    }
    error = path + ": " + error;
    return "";
}

std::string latest_unfinished_save(const std::string& dir) {
    for (const save_file& save : saves_in(dir)) {
        recording_end end{};
        if (save_end(save.path, end) && end != recording_end::finished) return save.path;
    }
    return "";
}

void prune_finished_saves(const std::string& dir, size_t keep) {
    size_t finished = 0;
    for (const save_file& save : saves_in(dir)) {
        recording_end end{};
        if (!save_end(save.path, end) || end != recording_end::finished) continue;
        if (++finished > keep) {
            std::error_code ignored;
            fs::remove(save.path, ignored);
        }
    }
}

namespace {

// A word the shell reads back as it is: in single quotes when it holds
// anything but letters, digits and / . _ - + = , : @ %.
std::string shell_word(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+=,:@%", c) != nullptr;
    });
    if (plain) return word;
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// How this program is typed: "kavotia" when that is what the shell's PATH
// finds, else its own path.
std::string program_to_type() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "kavotia";
    struct stat me {};
    if (stat(self.c_str(), &me) != 0) return shell_word(self.string());
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        start = end + 1;
        // The first kavotia the shell would find must be this one.
        struct stat st {};
        const std::string candidate = dir + "/kavotia";
        if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(candidate.c_str(), X_OK) != 0) continue;
        if (dir[0] == '/' && st.st_dev == me.st_dev && st.st_ino == me.st_ino) return "kavotia";
        break;
    }
    return shell_word(self.string());
}

}  // namespace

std::string resume_command(const std::string& save, bool in_saves_folder) {
    return program_to_type() + " --resume" + (in_saves_folder ? "" : "=" + shell_word(save));
}

}  // namespace app
