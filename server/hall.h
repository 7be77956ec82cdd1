// The games the server holds and the pages connected to them: the lobby,
// the recordings, whose key counts, and what every page is told. Knows
// nothing of sockets: a page is a peer that can be sent a message and
// closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/recorder.h"
#include "address_limits.h"
#include "lobby.h"
#include "owned_fd.h"
#include "game.h"
#include "peer.h"
#include "referee.h"
#include "settings.h"

namespace server {

// What a seat (or the creator) may still send at once, kept with the game
// rather than with a page: connecting again gives no new allowance.
struct allowance {
    double keys = -1;  // below 0: never used, so full
    double key_time = 0;
    double chats = -1;
    double chat_time = 0;
    double names = -1;
    double name_time = 0;
};

// A game held, with what of it is for the server alone: its recording,
// its pages, the allowances of its seats.
struct room : game {
    app::recorder record;
    bool unsynced = false;
    bool last_key_unsaved = false;
    std::vector<peer*> pages;          // every page greeted into this game
    std::map<int, allowance> allowed;  // by seat; the creator's at -1
};

// The syncs to the disk, in a thread of their own, so that a slow disk
// never holds up a key. A game written to is handed over once, as a copy
// of its descriptor kept until what was written is on the disk: what it
// writes meanwhile joins the sync already waiting. So the thread holds at
// most one descriptor a game, and a slow disk makes the syncs come later,
// never more of them.
class disk_syncer {
public:
    disk_syncer();
    ~disk_syncer();  // syncs what is left first
    // False when it could not take a copy (out of descriptors).
    bool add(const std::string& game, int fd);

private:
    struct file {
        owned_fd fd;
        bool written = true;  // since its last sync began
    };
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, file> files_;
    bool pending_ = false;  // a file is written
    bool stopping_ = false;
    // A slow disk, for the tests: each sync takes this long at least
    // (KAVOTIA_SERVER_SYNC_DELAY_MS).
    std::chrono::milliseconds delay_{0};
    std::thread thread_;
};

// An answer to an HTTP request.
struct http_answer {
    int status = 200;
    std::string type = "application/json";
    std::string body;
    std::string filename;  // for an attachment
};

class hall {
public:
    explicit hall(const settings& s);
    ~hall();

    // The HTTP API; address is the client's.
    http_answer create_game(const std::string& body, const std::string& address);
    http_answer game_info(const std::string& id);
    http_answer recording(const std::string& id);
    http_answer roster(const std::string& id);
    http_answer rosters();
    http_answer new_seat_token(const std::string& id, int seat, const std::string& authorization);

    // A WebSocket message from a page, and its end.
    void on_message(peer& p, const std::string& text);
    void on_close(peer& p);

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
    void greet(peer& p, const struct client_message& m);
    void take_key(peer& p, uint64_t at, uint16_t key);
    void take_chat(peer& p, const std::string& text);
    void take_name(peer& p, const std::string& name);
    void refuse(peer& p, uint64_t at, uint16_t key, const char* why, const std::string& text);
    void accept(room& g, uint16_t key, const game_view& after);
    void broadcast(room& g, const std::string& text);
    void send_presence(room& g);
    void set_state(room& g, game_state s);
    std::string recording_path(const std::string& id) const;
    std::string roster_path(const std::string& id) const;
    http_answer make_game(const std::string& body, int64_t now);
    bool load_game(const lobby_game& row);
    void remove_game(const std::string& id);

    settings settings_;
    disk_syncer syncer_;
    std::string games_dir_;
    std::unique_ptr<lobby> lobby_;
    std::map<std::string, std::unique_ptr<room>> games_;
    address_times made_by_{3600};  // the new games asked for by each address within the hour
};

// Seconds since 1970, and as a fraction for the rate limits.
int64_t now_seconds();
double now_fraction();

}  // namespace server
