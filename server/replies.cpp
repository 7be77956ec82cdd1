/*
 * Builds JSON text from a game, its view and a peer, and changes none of them. Small helpers make
 * the shared pieces (a turn, the seat list, a chat line) as json values, the reply functions put
 * them together, and dump turns the whole into one string. Messages for a page's socket carry
 * their kind in "t"; the HTTP answers have none. A reply shows the game as it stands at the call,
 * so the room updates it first.
 */
#include "replies.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "room.h"

namespace server {

namespace {

using json = nlohmann::json;

// Outside text (names from a roster, chat) may hold bytes that are not
// UTF-8; they are shown as U+FFFD.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The creator and watchers have seat -1, which goes out as null; seats count from 0.
json seat_number(int seat) { return seat < 0 ? json() : json(seat); }

const char* role_word(peer::role_kind r) {
    switch (r) {
        case peer::role_kind::admin: return "admin";
        case peer::role_kind::seat: return "seat";
        default: return "watch";
    }
}

// Seat k's candidate, its name and roster index: null for both until
// the set-up has ended.
void add_candidate(json& entry, const game& g, size_t k) {
    const std::vector<seat_candidate>& played = g.view.played;
    // The size of played decides: with one entry, seat 0 has a candidate and seat 1 gets null.
    entry["candidate"] = k < played.size() ? json(played[k].name) : json();
    entry["candidate_index"] = k < played.size() ? json(played[k].index) : json();
}

// Whose key the game reads, and at which position.
json turn_of(const game& g) {
    const game_view& v = g.view;
    // "at" is the position the next key must carry: after 5 keys (0 to 4) it is 5, and take_key
    // refuses 4 as stale and 6 as ahead.
    json turn = {{"t", "turn"},          {"at", g.keys.size()}, {"seat", nullptr},
                 {"candidate", nullptr}, {"name", nullptr},     {"crc", v.crc}};
    const char* whose = "over";
    // The state counts as well as the view: when the recording cannot be written, accept closes
    // the game but leaves the view as it was, still waiting.
    if (v.waiting && g.state != game_state::finished && g.state != game_state::closed) {
        switch (v.reads) {
            case app::door_reader::start: whose = "start"; break;
            case app::door_reader::creator: whose = "creator"; break;
            case app::door_reader::candidate: whose = "seat"; break;
            case app::door_reader::quit: whose = "quit"; break;
            case app::door_reader::anyone: whose = "anyone"; break;
        }
        if (v.reads == app::door_reader::candidate || v.reads == app::door_reader::quit) {
            turn["seat"] = v.seat;
            turn["candidate"] = v.current;
            turn["name"] = v.name;
        }
    }
    turn["whose"] = whose;
    // How long the game has waited for this turn's key, by the server's clock.
    turn["elapsed"] = std::max<int64_t>(0, now_seconds() - g.turn_began);
    // Who plays whom, each seat.
    json seats = json::array();
    for (size_t k = 0; k < g.seats.size(); ++k) {
        json entry = {{"seat", k}};
        add_candidate(entry, g, k);
        seats.push_back(entry);
    }
    turn["seats"] = seats;
    return turn;
}

// The seats, their names and who of them is here.
json seat_list(const game& g) {
    json seats = json::array();
    for (size_t k = 0; k < g.seats.size(); ++k) {
        json entry = {{"seat", k}, {"name", g.seats[k].name}, {"here", g.seats[k].page != nullptr}};
        add_candidate(entry, g, k);
        seats.push_back(entry);
    }
    return seats;
}

json chat_of(const lobby_chat& line) {
    return {{"t", "chat"},       {"from", line.from}, {"seat", seat_number(line.seat)},
            {"role", line.role}, {"text", line.text}, {"time", line.time}};
}

}  // namespace

// room::set_state gives these words to the lobby and the pages get them too, so state_named must
// keep to the same spelling.
const char* state_word(game_state s) {
    switch (s) {
        case game_state::setup: return "setup";
        case game_state::playing: return "playing";
        case game_state::finished: return "finished";
        default: return "closed";
    }
}

game_state state_named(const std::string& word) {
    if (word == "setup") return game_state::setup;
    if (word == "playing") return game_state::playing;
    if (word == "finished") return game_state::finished;
    // "closed" and an unknown word both end here, so a game whose state cannot be read takes no
    // keys.
    return game_state::closed;
}

std::string link_for(const std::string& id, const std::string& token) {
    // The token stands after the #, a part browsers do not send in a request. Id ab with token xy
    // gives /index.html#g=ab&seat=xy; an empty token leaves /index.html#g=ab.
    return "/index.html#g=" + id + (token.empty() ? "" : "&seat=" + token);
}

namespace reply {

// from must not exceed the number of keys, or the copied range would start past its end;
// room::join passes 0 when a page claims more. With 5 keys, from 3 sends keys 3 and 4, and from 5
// an empty list. The peer's role and seat must be set before.
std::string welcome(const game& g, const peer& p, uint64_t from) {
    json chat = json::array();
    for (const lobby_chat& line : g.chat) chat.push_back(chat_of(line));
    return dump({{"t", "welcome"},
                 {"role", role_word(p.role)},
                 {"seat", seat_number(p.seat)},
                 {"game", g.id},
                 {"state", state_word(g.state)},
                 {"header",
                  {{"seed", g.setup.seed},
                   {"args", g.setup.args},
                   {"roster", "/api/games/" + g.id + "/roster"},
                   {"roster_name", "kavotia-" + g.id + ".dat"}}},
                 {"from", from},
                 {"keys", std::vector<uint16_t>(g.keys.begin() + static_cast<long>(from), g.keys.end())},
                 {"turn", turn_of(g)},
                 {"seats", seat_list(g)},
                 {"chat", chat}});
}

// accept calls this after adding the key, with the count less one: a game's first key goes out
// with from 0.
std::string keys(uint64_t from, const std::vector<uint16_t>& keys) {
    return dump({{"t", "keys"}, {"from", from}, {"keys", keys}});
}

std::string turn(const game& g) { return dump(turn_of(g)); }

std::string refused(uint64_t at, uint16_t key, const std::string& why, const std::string& text) {
    return dump({{"t", "refused"}, {"at", at}, {"key", key}, {"why", why}, {"text", text}});
}

std::string presence(const game& g) {
    return dump({{"t", "presence"}, {"seats", seat_list(g)}, {"admin", g.admin != nullptr}, {"watchers", g.watchers}});
}

std::string chat(const lobby_chat& line) { return dump(chat_of(line)); }

std::string unsaid(const std::string& why, const std::string& text) {
    return dump({{"t", "unsaid"}, {"why", why}, {"text", text}});
}

std::string state(game_state s) { return dump({{"t", "state"}, {"state", state_word(s)}}); }

std::string bye(const std::string& why, const std::string& text) {
    return dump({{"t", "bye"}, {"why", why}, {"text", text}});
}

std::string again(const std::string& id, const peer& p, const std::string& link) {
    return dump(
        {{"t", "again"}, {"game", id}, {"role", role_word(p.role)}, {"seat", seat_number(p.seat)}, {"link", link}});
}

// The number sent counts from 0, the one in the text from 1: seat 0 reads as "Seat 1".
std::string held(int seat) {
    return dump({{"t", "held"},
                 {"role", seat < 0 ? "admin" : "seat"},
                 {"seat", seat_number(seat)},
                 {"text", seat < 0 ? std::string("The creator's page is open elsewhere.")
                                   : "Seat " + std::to_string(seat + 1) + " is open on another page."}});
}

std::string error(const std::string& word, const std::string& text) { return dump({{"error", word}, {"text", text}}); }

std::string created(const std::string& id, const std::string& admin_token,
                    const std::vector<std::string>& seat_tokens) {
    // The game holds only hashes, from which no link can be made, so the caller passes the plain
    // tokens, in seat order.
    json seats = json::array();
    for (const std::string& token : seat_tokens) seats.push_back(link_for(id, token));
    return dump({{"game", id}, {"admin", link_for(id, admin_token)}, {"seats", seats}, {"watch", link_for(id, "")}});
}

std::string game_info(const game& g) {
    json turn = turn_of(g);
    // Inside this answer the turn is no message of its own, so its tag goes, and crc with it.
    turn.erase("t");
    turn.erase("crc");
    return dump({{"game", g.id},
                 {"state", state_word(g.state)},
                 {"persons", g.persons},
                 {"days", g.days},
                 {"wait", g.wait},
                 {"show_actions", g.show_actions},
                 {"keys", g.keys.size()},
                 {"created", g.created},
                 {"last_key", g.last_key},
                 {"seats", seat_list(g)},
                 {"admin_here", g.admin != nullptr},
                 {"watchers", g.watchers},
                 {"turn", turn}});
}

std::string rosters(const std::vector<std::string>& names) { return dump({{"rosters", names}}); }

// Takes the plain token; give_seat stores its hash, which join compares.
std::string seat_link(const std::string& id, int seat, const std::string& token) {
    return dump({{"seat", seat}, {"link", link_for(id, token)}});
}

}  // namespace reply

}  // namespace server
