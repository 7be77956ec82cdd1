// Everything the server sends, each kind of message written here once:
// to the pages on their WebSockets (docs/online.md, "Server to page") and
// as the HTTP API's answers. messages.h reads what the pages send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game.h"

namespace server {

// The words of a game's state, as the pages and the lobby have them.
const char* state_word(game_state s);
game_state state_named(const std::string& word);

// The link of a seat's (or the creator's) token; a watcher's with none.
std::string link_for(const std::string& id, const std::string& token);

namespace reply {

// To the pages.
std::string welcome(const game& g, const peer& p, uint64_t from);
std::string keys(uint64_t from, const std::vector<uint16_t>& keys);
std::string turn(const game& g);
std::string refused(uint64_t at, uint16_t key, const std::string& why, const std::string& text);
std::string presence(const game& g);
std::string chat(const lobby_chat& line);
// To the one page whose chat line was not passed on.
std::string unsaid(const std::string& why, const std::string& text);
std::string state(game_state s);
std::string bye(const std::string& why, const std::string& text);
// The game played again as `id`: the page's own link in it.
std::string again(const std::string& id, const peer& p, const std::string& link);
// The seat (-1: the creator) a hello without "take" found open on another page.
std::string held(int seat);

// The HTTP API's.
std::string error(const std::string& word, const std::string& text);
std::string created(const std::string& id, const std::string& admin_token, const std::vector<std::string>& seat_tokens);
std::string game_info(const game& g);
std::string rosters(const std::vector<std::string>& names);
std::string seat_link(const std::string& id, int seat, const std::string& token);

}  // namespace reply

}  // namespace server
