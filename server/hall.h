// The games the server holds, each in its room: made, loaded from the
// state folder at start, swept by the idle rules, synced to the disk, and
// the pages' messages handed to their rooms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "disk_syncer.h"
#include "lobby.h"
#include "peer.h"
#include "room.h"
#include "settings.h"

namespace server {

// A new game asked for: its options, and its roster's bytes.
struct game_request {
    int persons = 0, days = 30, wait = 1;
    bool show_actions = false;
    std::string roster;
    std::vector<std::string> names;  // the seats' names to begin with, when played again
};

// A game made: its id, and its tokens, shown this once.
struct made_game {
    std::string id, admin_token;
    std::vector<std::string> seat_tokens;
};

// Why something asked of the server is not done: the HTTP status, the
// word and the sentence of the error's answer.
struct refusal {
    int status = 400;
    std::string word, text;
};

class hall {
public:
    // Loads every game of the state folder; throws when it cannot be used.
    explicit hall(const settings& s);
    ~hall();
    hall(const hall&) = delete;
    hall& operator=(const hall&) = delete;

    std::variant<made_game, refusal> make_game(const game_request& request, int64_t now);
    // The game's room, or null.
    room* find(const std::string& id);
    std::string recording_path(const std::string& id) const;
    std::string roster_path(const std::string& id) const;

    // A WebSocket message from a page: its hello, then what it sends its room.
    void on_message(peer& p, const std::string& text);

    // Every sync_ms: what was written goes to the disk.
    void sync();
    // The games' times of their last keys into the lobby (with the sweep:
    // they matter to the idle rules only).
    void save_times();
    // Every little while: the idle rules.
    void sweep(int64_t now);
    // The server stops: everything synced, every page told.
    void stop();

    size_t live_games() const;
    const settings& config() const { return settings_; }

private:
    bool load_game(const lobby_game& row);
    game_files files_of(std::shared_ptr<const std::string> roster) const;
    void remove_game(const std::string& id);

    settings settings_;
    disk_syncer syncer_;
    std::string games_dir_;
    std::string data_folder_;
    std::shared_ptr<const std::string> pictures_;  // read once, for every game
    std::unique_ptr<lobby> lobby_;
    std::map<std::string, std::unique_ptr<room>> games_;
};

}  // namespace server
