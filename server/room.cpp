#include "room.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "campaign/campaign.h"
#include "replies.h"
#include "sha256.h"

namespace server {

namespace {

std::shared_ptr<const std::string> shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

// One from an allowance of `most` at once, given back at `per_second`
// (left below 0: never used, so full). False when none is left.
bool take_one(double& left, double& last, double most, double per_second) {
    const double now = now_fraction();
    left = left < 0 ? most : std::min(most, left + (now - last) * per_second);
    last = now;
    if (left < 1) return false;
    left -= 1;
    return true;
}

}  // namespace

int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double now_fraction() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

room::room(const settings& limits, lobby& kept) : limits_(limits), lobby_(kept) {}

room::~room() {
    for (peer* p : pages_) p->playing = nullptr;
}

void room::join(peer& p, const std::optional<std::string>& token, uint64_t have) {
    game& g = game_;
    if (!token) {
        if (g.watchers >= limits_.watchers_per_game) {
            p.close_with("watchers", "As many watch this game as may.");
            return;
        }
        p.role = peer::role_kind::watch;
        ++g.watchers;
    } else {
        const std::string hash = sha256_hex(*token);
        peer** slot = nullptr;
        if (hash == g.admin_hash) {
            p.role = peer::role_kind::admin;
            slot = &g.admin;
        } else {
            for (size_t k = 0; k < g.seats.size(); ++k)
                if (g.seats[k].token_hash == hash) {
                    p.role = peer::role_kind::seat;
                    p.seat = static_cast<int>(k);
                    slot = &g.seats[k].page;
                }
        }
        if (slot == nullptr) {
            p.close_with("bad-token", "This link is no seat's of this game.");
            return;
        }
        // The newest connection of a seat wins.
        if (peer* old = *slot) {
            *slot = nullptr;
            old->close_with("replaced", "The same seat connected again elsewhere.");
        }
        *slot = &p;
    }
    p.greeted = true;
    p.playing = this;
    pages_.push_back(&p);
    p.send(shared(reply::welcome(g, p, have <= g.keys.size() ? have : 0)));
    send_presence();
}

void room::leave(peer& p) {
    if (p.playing != this) return;
    p.playing = nullptr;
    std::erase(pages_, &p);
    if (p.role == peer::role_kind::watch) --game_.watchers;
    if (game_.admin == &p) game_.admin = nullptr;
    for (seat_state& s : game_.seats)
        if (s.page == &p) s.page = nullptr;
    send_presence();
}

void room::refuse(peer& p, uint64_t at, uint16_t key, const char* why, const std::string& text) {
    p.send(shared(reply::refused(at, key, why, text)));
}

void room::take_key(peer& p, uint64_t at, uint16_t key) {
    const game& g = game_;
    if (p.role == peer::role_kind::watch) return refuse(p, at, key, "watching", "Watchers do not type.");
    if (g.state == game_state::finished || g.state == game_state::closed || g.view.status != 3)
        return refuse(p, at, key, "over", "The game is over.");
    if (at < g.keys.size()) return refuse(p, at, key, "stale", "Keys came in before this one; it was not taken.");
    if (at > g.keys.size()) return refuse(p, at, key, "ahead", "A key before this one was not taken.");
    if (key == 0) return refuse(p, at, key, "not-a-key", "0 is no key.");
    // The seat's keys per second, with twice as many at once.
    allowance& a = allowed_[p.seat];
    if (!take_one(a.keys, a.key_time, limits_.keys_per_second * 2, limits_.keys_per_second))
        return refuse(p, at, key, "rate", "Too many keys at once.");
    if (g.keys.size() >= limits_.max_keys) return refuse(p, at, key, "log-full", "The game's log is full.");
    const game_view& v = g.view;
    const bool admin = p.role == peer::role_kind::admin;
    switch (v.reads) {
        case READS_START: return refuse(p, at, key, "not-your-turn", "The server passes the start screen.");
        case READS_CREATOR:
            if (!admin) return refuse(p, at, key, "not-your-turn", "The creator sets the game up.");
            break;
        case READS_ANYONE: break;
        default:
            if (admin || p.seat != v.seat)
                return refuse(p, at, key, "not-your-turn",
                              "It is " + (v.name.empty() ? std::string("another's") : v.name + "'s") + " turn.");
            if (v.reads == READS_QUIT && (getch_value(key) == 'y' || getch_value(key) == 'Y'))
                return refuse(
                    p, at, key, "quit",
                    "Y would end the game for everyone: N goes back to it, and New game on the page leaves it.");
            break;
    }
    const game_view after = referee_play(g.setup, g.keys, &key);
    if (after.status != 3 && after.status != 0)
        return refuse(p, at, key, "quit", "This key would end the game for everyone.");
    if (v.reads == READS_CREATOR && after.reads != READS_CREATOR && after.persons != g.persons)
        return refuse(p, at, key, "persons",
                      "Mark " + std::to_string(g.persons) + (g.persons == 1 ? " person" : " persons") +
                          " as [MAN]: the game has as many seats.");
    accept(key, after);
}

void room::accept(uint16_t key, const game_view& after) {
    game& g = game_;
    const game_view before = g.view;
    // In the file before anyone hears of it.
    record_.write_key(key);
    if (!record_.ok()) {
        // Closed while this server runs, not for good: the lobby keeps the
        // game's state, and the next start takes it up from its recording.
        std::fprintf(stderr, "kavotia-server: game %s: the recording cannot be written; closed until a restart\n",
                     g.id.c_str());
        g.state = game_state::closed;
        g.ended = now_seconds();
        broadcast(reply::state(g.state));
        return;
    }
    g.keys.push_back(key);
    g.view = after;
    unsynced = true;
    g.last_key = now_seconds();
    last_key_unsaved = true;
    broadcast(reply::keys(g.keys.size() - 1, {key}));
    if (after.status == 0) record_.write_end(app::recording_end::finished);
    const bool turned =
        before.reads != after.reads || before.current != after.current || before.day != after.day || after.status != 3;
    if (turned) broadcast(reply::turn(g));
    if (g.state == game_state::setup && after.reads != READS_CREATOR) {
        set_state(game_state::playing);
        // The seats' candidates are known from here on.
        send_presence();
    }
    if (after.status == 0) set_state(game_state::finished);
}

void room::take_chat(peer& p, const std::string& text) {
    if (p.role == peer::role_kind::watch || text.empty()) return;
    allowance& a = allowed_[p.seat];
    if (!take_one(a.chats, a.chat_time, 5, 0.5)) {
        // Said to its sender, whose page keeps the line to send again.
        p.send(shared(reply::unsaid("rate",
                                    "Too many chat lines at once: this one was not sent. Wait a moment "
                                    "and say it again.")));
        return;
    }
    const bool admin = p.role == peer::role_kind::admin;
    lobby_chat line{now_seconds(), p.seat, admin ? "admin" : "seat", "", text};
    if (admin)
        line.from = "Creator";
    else
        line.from = game_.seats[p.seat].name.empty() ? "Seat " + std::to_string(p.seat + 1) : game_.seats[p.seat].name;
    lobby_.add_chat(game_.id, line);
    game_.chat.push_back(line);
    if (game_.chat.size() > CHAT_KEPT) game_.chat.pop_front();
    broadcast(reply::chat(line));
}

void room::take_name(peer& p, const std::string& name) {
    if (p.role != peer::role_kind::seat || game_.seats[p.seat].name == name) return;
    // As many names as chat lines: five at once, then one each two seconds.
    allowance& a = allowed_[p.seat];
    if (!take_one(a.names, a.name_time, 5, 0.5)) return;
    game_.seats[p.seat].name = name;
    lobby_.set_seat_name(game_.id, p.seat, name);
    send_presence();
}

void room::give_seat(int seat, const std::string& token_hash) {
    game_.seats[seat].token_hash = token_hash;
    lobby_.set_seat_token(game_.id, seat, token_hash);
    if (peer* old = game_.seats[seat].page) old->close_with("replaced", "This seat was given a new link.");
}

void room::close_pages(const std::string& why, const std::string& text) {
    const std::vector<peer*> pages = pages_;
    for (peer* p : pages) p->close_with(why, text);
}

void room::broadcast(const std::string& text) {
    const auto message = shared(text);
    // A page closed while sending leaves the list as it goes.
    const std::vector<peer*> pages = pages_;
    for (peer* p : pages) p->send(message);
}

void room::send_presence() { broadcast(reply::presence(game_)); }

void room::set_state(game_state s) {
    if (game_.state == s) return;
    game_.state = s;
    if (s == game_state::finished || s == game_state::closed) game_.ended = now_seconds();
    lobby_.set_state(game_.id, state_word(s));
    if (s != game_state::playing) broadcast(reply::state(s));
}

}  // namespace server
