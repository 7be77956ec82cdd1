// One game's room: its seats and the pages in it, its chat and its seats'
// allowances, the keys it takes (each judged and played by the game's run,
// written to the recording, then sent to every page) and what it tells
// them. Knows nothing of sockets: a page is a peer it can send to and close.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "fair_end.h"
#include "game.h"
#include "lobby.h"
#include "peer.h"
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

class room {
public:
    // Its limits, and the lobby its changes are kept in.
    room(const settings& limits, lobby& kept);
    // The pages still in it are no longer in any room.
    ~room();
    room(const room&) = delete;
    room& operator=(const room&) = delete;

    // The game, and its recording, as the hall makes or loads them.
    game& facts() { return game_; }
    const game& facts() const { return game_; }
    app::recorder& record() { return record_; }
    // Set up or playing.
    bool live() const { return game_.state == game_state::setup || game_.state == game_state::playing; }

    // A page's hello: the seat of its token (or the creator), a watcher
    // with none; it is sent the keys from `have` on, and the others who
    // is here. Without `take`, a seat (or the creator) open on another page
    // stays there: this page is told it is held, and let go.
    void join(peer& p, const std::optional<std::string>& token, uint64_t have, bool take = true);
    // A page gone: the others are told.
    void leave(peer& p);
    void take_key(peer& p, uint64_t at, uint16_t key);
    void take_chat(peer& p, const std::string& text);
    void take_name(peer& p, const std::string& name);
    // Seat k's new token: the old one's page is closed.
    void give_seat(int seat, const std::string& token_hash);
    // Every page is closed with the reason.
    void close_pages(const std::string& why, const std::string& text);
    // Closed for the idle rules, or the game's end: told to every page and
    // kept in the lobby.
    void set_state(game_state s);
    // Loaded at the server's start: a key for anyone is counted from now.
    void restarted();
    // The same people play again, in the game `id`: each seat's page is
    // sent its link in it (by its token), and each watcher the watch link.
    void tell_again(const std::string& id, const std::vector<std::string>& seat_tokens);

    // For the disk: a key written since the last sync, a last key's time
    // not yet in the lobby.
    bool unsynced = false;
    bool last_key_unsaved = false;

private:
    void refuse(peer& p, uint64_t at, uint16_t key, const char* why, const std::string& text);
    void refuse_busy(peer& p, uint64_t at, uint16_t key);
    // The key played: written, then sent to every page (`before`: where
    // the game stood).
    void accept(uint16_t key, const game_view& before);
    void broadcast(const std::string& text);
    void send_presence();

    const settings& limits_;
    lobby& lobby_;
    game game_;
    app::recorder record_;
    std::vector<peer*> pages_;          // every page greeted into this game
    std::map<int, allowance> allowed_;  // by seat; the creator's at -1
    anyone_clock anyone_;               // the key before, for a key for anyone
};

// The most chat lines a game keeps, and sends with its welcome.
constexpr size_t CHAT_KEPT = 50;

// Seconds since 1970, and as a fraction for the rate limits.
int64_t now_seconds();
double now_fraction();

}  // namespace server
