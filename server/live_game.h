// A game the server plays: its run lives through the app's door
// (app/door.h), opened once on the game's set-up and its recording's keys,
// waiting at its key read between keys, and given each key the room takes.
// A run that fails (memory, an exception) is never the game's end: it is
// dropped and made again from the keys of the recording.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/door.h"

namespace server {

// What a game is started with: its seed and its own arguments, as its
// recording's header holds them.
struct game_setup {
    uint32_t seed = 0;
    std::vector<std::string> args;
};

// The candidate a seat plays: the seat-th marked as a person at the set-up.
struct seat_candidate {
    int16_t index = 0;  // roster order
    std::string name;
};

// Where the game stands after its keys.
struct game_view {
    bool waiting = false;                              // it waits for a key; else it ended (status)
    int status = 0;                                    // 0: it came to its end; else how the run ended
    app::door_reader reads = app::door_reader::start;  // whose key it waits for
    int16_t current = 0;                               // the candidate whose turn it is
    int16_t day = 0;
    uint32_t ticks = 0;  // the game's clock at the wait (pc/clock.h)
    int candidates = 0;  // of the roster
    int persons = 0;     // candidates marked as persons
    int seat = -1;       // the seat of candidate current, when a person's
    std::string name;    // candidate current's name
    // Each seat's candidate, in seat order, once the set-up has ended;
    // none before.
    std::vector<seat_candidate> played;
    uint32_t crc = 0;  // of the text screen (run_screen_checksum)
};

game_view view_of(const app::door_seen& seen);

// The files every run of a game reads, as bytes read once.
struct game_files {
    std::shared_ptr<const std::string> roster;
    std::shared_ptr<const std::string> pictures;  // nullptr: the data folder has none
    std::string data_folder;                      // where the game would look for what it is not given
};

class live_game {
public:
    // The request of the set-up (its options read from its arguments by
    // the game's own reader); no run yet.
    live_game(const game_setup& setup, const game_files& files);
    ~live_game();
    live_game(const live_game&) = delete;
    live_game& operator=(const live_game&) = delete;

    // The run made from the keys. False when it failed: then there is no
    // run, and failure() says why.
    bool open(const std::vector<uint16_t>& keys);
    bool running() const { return session_ != nullptr; }
    // Where the game stands (at its last run's last key read).
    const game_view& view() const { return view_; }
    const app::door_seen& seen() const;
    // The door's answer for the key, from the game at its key read.
    app::door_judgement judge(uint16_t key, int seats) const;

    enum class outcome { played, failed, would_end };
    // The key played: the game at its next key read, or at its end. When
    // the run fails, or the key ended the game otherwise than at its end
    // (which the door's judgement says before), the run is dropped and
    // made again from `before` (the keys it had), the view as it was: the
    // key was not taken.
    outcome play(uint16_t key, const std::vector<uint16_t>& before);
    const std::string& failure() const { return failure_; }
    // The game's clock where it waits after these keys, by a whole run of
    // its own beside the live one (0 when that run fails).
    uint32_t ticks_after(const std::vector<uint16_t>& keys) const;

private:
    app::door_request request_;
    std::unique_ptr<app::door_session> session_;
    game_view view_;
    std::string failure_;
    bool options_read_ = false;
    // The test build's way to make a run fail (KAVOTIA_SERVER_FAIL_KEY=N or
    // N,T: a run asked to go past N keys fails, once or T times).
    size_t fail_at_ = SIZE_MAX;
    int fail_times_ = 1;
};

}  // namespace server
