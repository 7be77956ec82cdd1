// The lobby: the games, their seats (token hashes and names), their chat,
// states and times, in an SQLite file in the state folder. Every value goes
// in as a bound parameter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

struct lobby_seat {
    std::string token_hash;
    std::string name;
};

struct lobby_game {
    std::string id;
    int64_t created = 0;
    int64_t last_key = 0;
    int persons = 0, days = 0, wait = 0;
    bool show_actions = false;
    std::string state;  // setup, playing, finished, closed
    std::string admin_hash;
    std::vector<lobby_seat> seats;
};

struct lobby_chat {
    int64_t time = 0;
    int seat = -1;
    std::string role, from, text;
};

class lobby {
public:
    // Opens (or makes) the file; throws std::runtime_error with the reason.
    explicit lobby(const std::string& path);
    ~lobby();
    lobby(const lobby&) = delete;
    lobby& operator=(const lobby&) = delete;

    void add_game(const lobby_game& game);
    void set_state(const std::string& id, const std::string& state);
    // The times of the games' last keys, in one transaction.
    void set_last_keys(const std::vector<std::pair<std::string, int64_t>>& times);
    void set_seat_token(const std::string& id, int seat, const std::string& hash);
    void set_seat_name(const std::string& id, int seat, const std::string& name);
    void add_chat(const std::string& id, const lobby_chat& line);
    void remove_game(const std::string& id);
    std::vector<lobby_game> games();
    // The last `count` lines, oldest first.
    std::vector<lobby_chat> chat(const std::string& id, int count);

private:
    sqlite3_stmt* prepare(const char* sql);
    void exec(const char* sql);
    sqlite3* db_ = nullptr;
};

}  // namespace server
