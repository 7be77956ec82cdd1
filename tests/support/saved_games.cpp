/*
 * Finds the recordings a game under test leaves behind and reads them back. Waiting polls the
 * folder listing until exactly one recording is there.
 */
#include "support/saved_games.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/key_script.h"
#include "support/game_run.h"
#include "support/process.h"

namespace fs = std::filesystem;

std::string fresh_saves_folder() {
    const std::string state = temp_dir();
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    return state + "/kavotia";
}

std::vector<std::string> saved_games(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that does not exist yet sets ec, which ends the loop at once and gives an empty
    // list.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".rec") out.push_back(it->path().string());
    // Directory order is unspecified, so the paths are sorted.
    std::sort(out.begin(), out.end());
    return out;
}

std::string only_saved_game(const std::string& folder) {
    std::string path;
    wait_for([&] {
        const std::vector<std::string> all = saved_games(folder);
        // With two recordings path stays empty and the wait goes on.
        if (all.size() == 1) path = all.front();
        return !path.empty();
    });
    return path;
}

app::recording recording_in(const std::string& path) {
    app::recording rec;
    std::string error;
    if (!app::parse_recording(read_file(path), rec, error)) return {};
    return rec;
}

std::vector<uint16_t> script_keys(const std::string& script) {
    std::vector<uint16_t> keys;
    std::string error;
    // A bad script fails the calling test but does not stop it.
    EXPECT_TRUE(app::parse_key_script(script, true, keys, error)) << error;
    return keys;
}
