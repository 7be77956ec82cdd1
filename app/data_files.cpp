// The folders the game's data files are looked for in.
#include "app/data_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace app {

namespace {

std::string env_or_empty(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Folding ".." in the path lets the duplicate check work: a program in /usr/bin gives
// /usr/bin/../share, which becomes /usr/share/kavotia, the same string as the default entry
// /usr/share/ gives. The folder then keeps its first, earlier place in the search order.
void add_folder(std::vector<std::string>& folders, const std::filesystem::path& base) {
    if (!base.is_absolute()) return;
    std::string folder = (base / "kavotia").lexically_normal().string();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

}  // namespace

data_environment data_environment_now() {
    data_environment env{env_or_empty("HOME"), env_or_empty("XDG_DATA_HOME"), env_or_empty("XDG_DATA_DIRS"), ""};
    // With the error code the call reports a failure there instead of throwing; program then stays
    // empty, and data_folders leaves its folder out.
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) env.program = self.string();
    return env;
}

std::vector<std::string> data_folders(const data_environment& env) {
    namespace fs = std::filesystem;
    std::vector<std::string> folders;
    // A relative XDG_DATA_HOME counts as unset, so the folder under HOME takes its place.
    if (!env.xdg_data_home.empty() && fs::path(env.xdg_data_home).is_absolute())
        add_folder(folders, env.xdg_data_home);
    else if (!env.home.empty())
        add_folder(folders, fs::path(env.home) / ".local/share");
    if (!env.program.empty()) add_folder(folders, fs::path(env.program).parent_path() / ".." / "share");
    const std::string dirs = env.xdg_data_dirs.empty() ? "/usr/local/share/:/usr/share/" : env.xdg_data_dirs;
    // Empty entries, as in "/a::/b", are skipped. The last entry ends at dirs.size(), which puts
    // start one past it and stops the loop.
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        if (end > start) add_folder(folders, dirs.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::string current_folder() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? "" : here.string();
}

}  // namespace app
