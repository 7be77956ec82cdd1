// What the server is told on its command line: where it listens, its
// folders, and every limit.
#pragma once

#include <cstdint>
#include <string>

namespace server {

struct settings {
    std::string address = "127.0.0.1";
    uint16_t port = 8080;
    std::string site;          // the page's files (the web build's site)
    std::string data;          // the rosters offered, and the pictures
    std::string state;         // the recordings, the rosters of the games, the lobby
    bool trust_proxy = false;  // the address of a connection from X-Real-IP

    size_t max_message = 4096;         // bytes of one WebSocket message
    size_t max_roster = 64 * 1024;     // bytes of a roster sent with a new game
    double keys_per_second = 20;       // per seat (twice as many at once)
    int connections_per_address = 32;  // an IPv6 address's /64 is one address
    int unfinished_requests = 512;     // behind a proxy: its connections whose request is not read yet
    int watchers_per_game = 100;
    int games_per_hour = 20;  // made from one address
    int live_games = 2000;
    size_t max_keys = 20000;      // of one game's log
    double hello_timeout = 5;     // seconds for a whole request, and for a page's hello
    size_t send_queue = 1 << 20;  // bytes waiting for a page that does not read
    double unstarted_hours = 24;  // a set-up never left, then closed
    double idle_hours = 72;       // no key for so long, then closed
    double keep_days = 30;        // closed or ended, then removed
    int sync_ms = 50;             // the keys written are synced to the disk this often
    double anyone_wait = 1;       // seconds at least from a key to the next for anyone (0: no wait at all)
    // The load benchmark's baseline (--relay-only, not for play): every key
    // in its place is written and relayed, neither judged nor played.
    bool relay_only = false;
};

}  // namespace server
