#include "room.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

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

void room::join(peer& p, const std::optional<std::string>& token, uint64_t have, bool take) {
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
        if (*slot != nullptr && !take) {
            p.send(shared(reply::held(p.role == peer::role_kind::admin ? -1 : p.seat)));
            p.role = peer::role_kind::none;
            p.seat = -1;
            p.close_with("held", "This seat is open on another page.");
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
    if (g.state == game_state::finished || g.state == game_state::closed || !g.view.waiting)
        return refuse(p, at, key, "over", "The game is over.");
    if (at < g.keys.size()) return refuse(p, at, key, "stale", "Keys came in before this one; it was not taken.");
    if (at > g.keys.size()) return refuse(p, at, key, "ahead", "A key before this one was not taken.");
    if (key == 0) return refuse(p, at, key, "not-a-key", "0 is no key.");
    // The seat's keys per second, with twice as many at once.
    allowance& a = allowed_[p.seat];
    if (!take_one(a.keys, a.key_time, limits_.keys_per_second * 2, limits_.keys_per_second))
        return refuse(p, at, key, "rate", "Too many keys at once.");
    if (g.keys.size() >= limits_.max_keys) return refuse(p, at, key, "log-full", "The game's log is full.");
    if (limits_.relay_only) return accept(key, g.view);
    live_game& run = *g.run;
    if (!run.running()) {
        // A run lost before (at a restart, or made again and lost again).
        if (!run.open(g.keys)) return refuse_busy(p, at, key);
        // The pages learn where the game stands, and who plays whom.
        game_.view = run.view();
        broadcast(reply::turn(g));
        send_presence();
    }
    const game_view& v = g.view;
    const bool admin = p.role == peer::role_kind::admin;
    const app::door_judgement judged = run.judge(key, static_cast<int>(g.seats.size()));
    switch (judged.reads) {
        case app::door_reader::start: return refuse(p, at, key, "not-your-turn", "The server passes the start screen.");
        case app::door_reader::creator:
            if (!admin) return refuse(p, at, key, "not-your-turn", "The creator sets the game up.");
            break;
        case app::door_reader::anyone:
            // The same for everyone: not before every page can have come here.
            if (anyone_early(anyone_, v.ticks, g.wait, limits_.anyone_wait, now_fraction()))
                return refuse(p, at, key, "early", "The game has not come to this wait on every page yet.");
            break;
        case app::door_reader::candidate:
        case app::door_reader::quit:
            if (admin || p.seat != judged.seat)
                return refuse(p, at, key, "not-your-turn",
                              "It is " + (v.name.empty() ? std::string("another's") : v.name + "'s") + " turn.");
            break;
    }
    switch (judged.verdict) {
        case app::door_verdict::taken: break;
        case app::door_verdict::not_waiting: return refuse(p, at, key, "over", "The game is over.");
        case app::door_verdict::ends_game:
            return refuse(p, at, key, "quit",
                          "Y would end the game for everyone: N goes back to it, and New game on the page leaves it.");
        case app::door_verdict::persons:
            return refuse(p, at, key, "persons",
                          "Mark " + std::to_string(g.persons) + (g.persons == 1 ? " person" : " persons") +
                              " as [MAN]: the game has as many seats.");
    }
    const game_view before = g.view;
    switch (run.play(key, g.keys)) {
        case live_game::outcome::played: break;
        case live_game::outcome::failed: return refuse_busy(p, at, key);
        case live_game::outcome::would_end:
            return refuse(p, at, key, "quit", "This key would end the game for everyone.");
    }
    accept(key, before);
}

void room::refuse_busy(peer& p, uint64_t at, uint16_t key) {
    // Said once for each run lost; the recording and the lobby are as they
    // were, and the game goes on at the next key.
    std::fprintf(stderr, "kavotia-server: game %s: its run failed (%s); made again from its recording\n",
                 game_.id.c_str(), game_.run->failure().c_str());
    refuse(p, at, key, "busy", "The server could not play this key; send it again.");
}

void room::accept(uint16_t key, const game_view& before) {
    game& g = game_;
    // In the file before anyone hears of it.
    record_.write_key(key);
    if (!record_.ok()) {
        // Closed while this server runs, not for good: the lobby keeps the
        // game's state, and the next start takes it up from its recording.
        std::fprintf(stderr, "kavotia-server: game %s: the recording cannot be written; closed until a restart\n",
                     g.id.c_str());
        g.state = game_state::closed;
        g.ended = now_seconds();
        // Its run has played a key the recording lacks: it goes.
        g.run.reset();
        broadcast(reply::state(g.state));
        return;
    }
    g.keys.push_back(key);
    if (!limits_.relay_only) g.view = g.run->view();
    const game_view& after = g.view;
    anyone_ = {now_fraction(), before.ticks};
    unsynced = true;
    g.last_key = now_seconds();
    last_key_unsaved = true;
    broadcast(reply::keys(g.keys.size() - 1, {key}));
    if (!after.waiting) record_.write_end(app::recording_end::finished);
    const bool turned =
        before.reads != after.reads || before.current != after.current || before.day != after.day || !after.waiting;
    if (turned) {
        g.turn_began = g.last_key;
        broadcast(reply::turn(g));
    }
    if (g.state == game_state::setup && after.reads != app::door_reader::creator) {
        set_state(game_state::playing);
        // The seats' candidates are known from here on.
        send_presence();
    }
    if (!after.waiting) set_state(game_state::finished);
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
    if (s == game_state::finished || s == game_state::closed) {
        game_.ended = now_seconds();
        // Its run, and its thread, are no longer needed: what it shows
        // stays in the view.
        game_.run.reset();
    }
    lobby_.set_state(game_.id, state_word(s));
    if (s != game_state::playing) broadcast(reply::state(s));
}

void room::restarted() {
    // The key before came to another run of the server: the pages, which
    // connect again, are counted from now, with the game's time from that
    // key to where it waits.
    anyone_.key_time = now_fraction();
    anyone_.key_ticks = game_.view.ticks;
    if (game_.view.reads == app::door_reader::anyone && !game_.keys.empty() && game_.run) {
        const std::vector<uint16_t> before(game_.keys.begin(), game_.keys.end() - 1);
        anyone_.key_ticks = game_.run->ticks_after(before);
    }
}

void room::tell_again(const std::string& id, const std::vector<std::string>& seat_tokens) {
    const std::vector<peer*> pages = pages_;
    for (peer* p : pages) {
        if (p->role == peer::role_kind::seat && p->seat < static_cast<int>(seat_tokens.size()))
            p->send(shared(reply::again(id, *p, link_for(id, seat_tokens[p->seat]))));
        else if (p->role == peer::role_kind::watch)
            p->send(shared(reply::again(id, *p, link_for(id, ""))));
    }
}

}  // namespace server
