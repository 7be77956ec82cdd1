// One game as the server holds it: its setup and options, where it stands
// after its keys, its seats and who of them is here, and its last chat.
// What the pages are told of it is written from this (replies.h).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "lobby.h"
#include "peer.h"
#include "live_game.h"

namespace server {

enum class game_state { setup, playing, finished, closed };

struct seat_state {
    std::string token_hash;
    std::string name;
    peer* page = nullptr;
};

struct game {
    std::string id;
    game_setup setup;
    int persons = 0, days = 0, wait = 0;
    bool show_actions = false;
    game_state state = game_state::setup;
    int64_t created = 0, last_key = 0, ended = 0;
    int64_t turn_began = 0;  // when the game began to wait for whose key it reads now
    std::vector<uint16_t> keys;
    game_view view;  // after the keys
    // The game's run, at its key read; none while it cannot be made (it is
    // made again at the next key).
    std::unique_ptr<live_game> run;
    std::string admin_hash;
    peer* admin = nullptr;
    std::vector<seat_state> seats;
    int watchers = 0;
    std::deque<lobby_chat> chat;  // the last lines
};

}  // namespace server
