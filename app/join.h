// A game played online from this program (--join=LINK): the server's link
// read, the game's keys taken from the server and played as the page
// plays them, this seat's own keys sent to it and played only once it
// relays them.
#pragma once

#include <string>
#include <vector>

#include "app/run.h"

namespace app {

// A link the server gives: http[s]://HOST[:PORT][/PATH]/index.html#g=ID&seat=TOKEN
// (a seat or the creator), or without the seat to watch.
struct join_link {
    std::string site;   // the folder of the page, with its scheme and host, ending in '/'
    std::string game;   // 16 hex digits
    std::string token;  // 32 hex digits; "" to watch
};

// Reads a link; false with the reason.
bool read_join_link(const std::string& text, join_link& link, std::string& error);
// The WebSocket's address beside the page (ws:// or wss://).
std::string socket_address(const join_link& link);
// A path of the server's ("/api/...") as an address beside the page.
std::string site_address(const join_link& link, const std::string& path);

// The whole program for --join: the game online played through as many
// runs as it takes (one, unless it went out of step with the server).
// Returns the exit status.
int join_game(const std::vector<std::string>& args, const host_openers& hosts);

}  // namespace app
