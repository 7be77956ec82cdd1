// The server's rooms and hall from inside, with fake pages: what every page
// is sent for each key taken or refused (the refusal's whole sentence),
// a seat that comes back, the limits, a room removed under its pages, and
// a recording that can no longer be written in the middle of a game.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <tuple>

#include "app/recording.h"
#include "api.h"
#include "app/run.h"
#include "app/door.h"
#include "hall.h"
#include "pc/clock.h"
#include "replies.h"
#include "support/game_run.h"

namespace {

using json = nlohmann::json;

constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, ESC = 0x011B, RIGHT = 0x4D00, DOWN = 0x5000;
constexpr uint16_t KEY_X = 0x2D78, KEY_N = 0x316E, KEY_Y = 0x1579, KEY_SHIFT_Y = 0x1559, SHIFT_F6 = 0x5900;

// A page as the room sees one: it keeps every message it is sent, and
// after a bye nothing more, as a session closing does.
class fake_page final : public server::peer {
public:
    void send(std::shared_ptr<const std::string> text) override {
        if (!closed) got.push_back(json::parse(*text));
    }
    void close_with(const std::string& why, const std::string& text) override {
        if (closed) return;
        got.push_back(json::parse(server::reply::bye(why, text)));
        closed = true;
    }
    const std::string& address() const override { return address_; }

    // The messages of one kind, in the order they came.
    std::vector<json> of(const std::string& kind) const {
        std::vector<json> found;
        for (const json& m : got)
            if (m["t"] == kind) found.push_back(m);
        return found;
    }
    json last(const std::string& kind) const {
        const auto found = of(kind);
        return found.empty() ? json() : found.back();
    }
    // The keys it holds: those it had, as many as its welcome keeps, then
    // the welcome's and every keys message's since, each in its place.
    std::vector<uint16_t> keys() const {
        std::vector<uint16_t> all;
        for (const json& m : got) {
            if (m["t"] == "welcome") all.assign(had.begin(), had.begin() + m["from"].get<long>());
            if (m["t"] != "welcome" && m["t"] != "keys") continue;
            EXPECT_EQ(m["from"].get<size_t>(), all.size()) << m;
            for (const auto& k : m["keys"]) all.push_back(k.get<uint16_t>());
        }
        return all;
    }

    std::vector<uint16_t> had;  // before its hello
    std::vector<json> got;
    bool closed = false;

private:
    std::string address_ = "127.0.0.1";
};

// The threads of this process (each live game's run has one).
size_t threads_here() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

struct made {
    std::string id, admin;
    std::vector<std::string> seats;
};

// A hall on a state folder of the test's own, over the game's data.
class ServerRooms : public ::testing::Test {
protected:
    void SetUp() override {
        limits.state = state.path();
        limits.data = KAVOTIA_DATA_DIR;
        std::signal(SIGXFSZ, SIG_IGN);
        start();
    }
    void start() { games = std::make_unique<server::hall>(limits); }

    made make(int persons, int days = 1) {
        server::game_request request;
        request.persons = persons;
        request.days = days;
        request.wait = 0;
        request.roster = read_file(std::string(KAVOTIA_DATA_DIR) + "/kavotia.dat");
        const auto result = games->make_game(request, server::now_seconds());
        const auto* m = std::get_if<server::made_game>(&result);
        EXPECT_NE(m, nullptr);
        if (m == nullptr) return {};
        return {m->id, m->admin_token, m->seat_tokens};
    }
    // The page's hello, with the keys it had.
    void hello(fake_page& p, const std::string& id, const std::optional<std::string>& token, uint64_t have = 0,
               std::optional<bool> take = std::nullopt) {
        json m{{"t", "hello"},
               {"build", kavotia_build_id()},
               {"game", id},
               {"token", token ? json(*token) : json()},
               {"have", have}};
        if (take) m["take"] = *take;
        games->on_message(p, m.dump());
    }
    // Sends a key at the position after the page's last; what answered it:
    // "taken", or the refusal's word and sentence.
    std::string type(fake_page& p, uint16_t key) {
        const size_t before = p.got.size();
        const size_t at = p.keys().size();
        games->on_message(p, json{{"t", "key"}, {"at", at}, {"key", key}}.dump());
        for (size_t i = before; i < p.got.size(); ++i) {
            const json& m = p.got[i];
            if (m["t"] == "keys") return "taken";
            if (m["t"] == "refused") {
                EXPECT_EQ(m["at"], at);
                EXPECT_EQ(m["key"], key);
                return m["why"].get<std::string>() + ": " + m["text"].get<std::string>();
            }
        }
        return "nothing";
    }
    void type_all(fake_page& p, const std::vector<uint16_t>& keys) {
        for (const uint16_t k : keys) ASSERT_EQ(type(p, k), "taken") << k;
    }

    temp_folder state;
    server::settings limits;
    std::unique_ptr<server::hall> games;
};

TEST_F(ServerRooms, EveryPageHearsOfEachKeyTakenAndOnlyTheTyperOfOneRefused) {
    const made g = make(2);
    fake_page admin, seat0, seat1, watcher;
    hello(admin, g.id, g.admin);
    hello(seat0, g.id, g.seats[0]);
    hello(seat1, g.id, g.seats[1]);
    hello(watcher, g.id, std::nullopt);
    EXPECT_EQ(admin.last("welcome")["role"], "admin");
    EXPECT_EQ(seat1.last("welcome")["seat"], 1);
    EXPECT_EQ(watcher.last("presence")["watchers"], 1);
    EXPECT_EQ(admin.last("welcome")["turn"]["whose"], "creator");

    const std::string not_creator = "not-your-turn: The creator sets the game up.";
    EXPECT_EQ(type(seat0, SPACE), not_creator);
    EXPECT_EQ(type(watcher, SPACE), "watching: Watchers do not type.");
    EXPECT_EQ(type(admin, 0), "not-a-key: 0 is no key.");
    EXPECT_EQ(type(admin, ENTER), "persons: Mark 2 persons as [MAN]: the game has as many seats.");
    type_all(admin, {SPACE, DOWN, SPACE, ENTER});
    const json turn = seat0.last("turn");
    EXPECT_EQ(turn["whose"], "seat");
    EXPECT_EQ(turn["seat"], 0);
    EXPECT_EQ(turn["at"], 5);
    const std::string theirs = "not-your-turn: It is " + turn["name"].get<std::string>() + "'s turn.";
    EXPECT_EQ(type(seat1, DOWN), theirs);
    EXPECT_EQ(type(admin, DOWN), theirs);
    // The quit question: every key the game reads as y or Y is refused,
    // with how to go back and how to leave; N goes back.
    EXPECT_EQ(type(seat0, ESC), "taken");
    EXPECT_EQ(seat0.last("turn")["whose"], "quit");
    for (const uint16_t yes : {KEY_Y, KEY_SHIFT_Y, SHIFT_F6})
        EXPECT_EQ(type(seat0, yes),
                  "quit: Y would end the game for everyone: N goes back to it, and New game on the page leaves it.")
            << yes;
    EXPECT_EQ(type(seat0, KEY_N), "taken");
    EXPECT_EQ(seat0.last("turn")["whose"], "seat");
    // Out of place: stale and ahead.
    games->on_message(seat0, json{{"t", "key"}, {"at", 1}, {"key", RIGHT}}.dump());
    EXPECT_EQ(seat0.last("refused")["why"], "stale");
    games->on_message(seat0, json{{"t", "key"}, {"at", 100}, {"key", RIGHT}}.dump());
    EXPECT_EQ(seat0.last("refused")["why"], "ahead");

    // Every page holds the keys taken, and no refusal but its own.
    const std::vector<uint16_t> taken = {ENTER, SPACE, DOWN, SPACE, ENTER, ESC, KEY_N};
    for (const fake_page* p : {&admin, &seat0, &seat1, &watcher}) EXPECT_EQ(p->keys(), taken);
    EXPECT_EQ(seat1.of("refused").size(), 1u);
    EXPECT_EQ(watcher.of("refused").size(), 1u);
    EXPECT_EQ(games->find(g.id)->facts().state, server::game_state::playing);
    // A turn is told when whose key it is changes, not at every key.
    EXPECT_EQ(watcher.of("turn").size(), 3u);
}

// Who plays whom: seat k the k-th candidate marked as a person, named in
// every seat list and turn from the set-up's end, to a page there then,
// one that comes late and one after a restart; nothing before.
TEST_F(ServerRooms, EverySeatsCandidateIsNamedFromTheEndOfTheSetUpOn) {
    const made g = make(3);
    fake_page admin, seat1;
    hello(admin, g.id, g.admin);
    hello(seat1, g.id, g.seats[1]);
    // Candidates 0, 2 and 3 as persons.
    type_all(admin, {SPACE, DOWN, DOWN, SPACE, DOWN, SPACE});
    const auto seat_lists = [&](const fake_page& p) {
        json turn = p.last("turn").is_null() ? p.last("welcome")["turn"] : p.last("turn");
        return std::vector<json>{p.last("presence")["seats"], p.last("welcome")["seats"], turn["seats"],
                                 json::parse(server::reply::game_info(games->find(g.id)->facts()))["seats"]};
    };
    for (const json& seats : seat_lists(seat1)) {
        ASSERT_EQ(seats.size(), 3u) << seats;
        for (const json& s : seats) {
            EXPECT_TRUE(s.contains("candidate") && s["candidate"].is_null()) << s;
            EXPECT_TRUE(s.contains("candidate_index") && s["candidate_index"].is_null()) << s;
        }
    }
    type_all(admin, {ENTER});
    // The roster's names as the game reads them.
    app::door_request roster;
    roster.roster.bytes =
        std::make_shared<const std::string>(read_file(std::string(KAVOTIA_DATA_DIR) + "/kavotia.dat"));
    roster.keys = {ENTER};
    const app::door_seen at_set_up = app::door_run(roster);
    ASSERT_GE(at_set_up.candidates.size(), 4u);
    const std::vector<std::string> names = {at_set_up.candidates[0].name, at_set_up.candidates[2].name,
                                            at_set_up.candidates[3].name};
    const std::vector<int> indexes = {0, 2, 3};
    const auto named = [&](const json& seats) {
        ASSERT_EQ(seats.size(), 3u) << seats;
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(seats[k]["seat"], k);
            EXPECT_EQ(seats[k]["candidate"], names[k]) << seats;
            EXPECT_EQ(seats[k]["candidate_index"], indexes[k]) << seats;
        }
    };
    // Those there at the set-up's end hear it in presence and turn.
    for (const fake_page* p : {&admin, &seat1}) {
        named(p->last("presence")["seats"]);
        named(p->last("turn")["seats"]);
    }
    EXPECT_EQ(seat1.last("turn")["name"], names[0]);
    named(json::parse(server::reply::game_info(games->find(g.id)->facts()))["seats"]);
    // A watcher that comes late, and a seat's page after a restart.
    fake_page late;
    hello(late, g.id, std::nullopt);
    for (const json& seats : seat_lists(late)) named(seats);
    games.reset();
    start();
    fake_page back;
    hello(back, g.id, g.seats[2]);
    for (const json& seats : seat_lists(back)) named(seats);
}

// A key for anyone ("PRESS ANY KEY": the survey's, the vote's two) is every
// page's: one that comes before every page playing the keys as they come
// can be there is refused as early. That is the game's own time from the
// key before to the wait, one message pause more, and a second at least;
// after a restart it is counted from the restart. With no wait
// (--anyone-wait=0) every such key is taken at once.
TEST_F(ServerRooms, AKeyForAnyoneIsTakenOnlyOnceEveryPageCanHaveComeToItsWait) {
    using clock = std::chrono::steady_clock;
    const std::vector<uint16_t> rest = {RIGHT, DOWN, ENTER};
    const std::string early = "early: The game has not come to this wait on every page yet.";
    const made g = make(1, 2);
    fake_page admin, seat;
    hello(admin, g.id, g.admin);
    hello(seat, g.id, g.seats[0]);
    type_all(admin, {SPACE, ENTER});
    const server::room& r = *games->find(g.id);
    // The game's seconds from the key typed last to the wait it brought,
    // with one message pause (the game's wait is 0: one tick).
    uint32_t ticks_before = 0;
    clock::time_point typed_at;
    const auto type_last = [&](uint16_t key) {
        ticks_before = r.facts().view.ticks;
        ASSERT_EQ(type(seat, key), "taken");
        typed_at = clock::now();
    };
    const auto game_time = [&] { return (r.facts().view.ticks - ticks_before + 1) / TICKS_PER_SECOND; };
    const auto sleep_until = [](clock::time_point t) { std::this_thread::sleep_until(t); };
    const auto after = [](clock::time_point from, double seconds) {
        return from + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds + 0.05));
    };

    // The survey: the computer's turns and its title take less than the
    // second; early, then taken once it is past. The creator's key too.
    type_all(seat, {RIGHT, DOWN});
    type_last(ENTER);
    ASSERT_EQ(admin.last("turn")["whose"], "anyone");
    ASSERT_LT(game_time(), 1.0);
    EXPECT_EQ(type(seat, KEY_X), early);
    EXPECT_EQ(type(admin, KEY_X), early);
    sleep_until(after(typed_at, 1.0));
    // Started again then: counted from the start, not from the key.
    games.reset();
    start();
    const clock::time_point restarted = clock::now();
    fake_page back;
    back.had = seat.keys();
    hello(back, g.id, g.seats[0], back.had.size());
    EXPECT_EQ(type(back, KEY_X), early);
    sleep_until(after(restarted, 1.0));
    EXPECT_EQ(type(back, KEY_X), "taken");

    // The vote: its count and the winner's flashes take the game seconds,
    // and the key is early all that while, well past the second.
    const server::room& again = *games->find(g.id);
    for (const uint16_t k : rest) {
        ticks_before = again.facts().view.ticks;
        ASSERT_EQ(type(back, k), "taken");
    }
    typed_at = clock::now();
    const double count = (again.facts().view.ticks - ticks_before + 1) / TICKS_PER_SECOND;
    ASSERT_EQ(back.last("turn")["whose"], "anyone");
    ASSERT_GT(count, 3.0);
    EXPECT_EQ(type(back, KEY_X), early);
    sleep_until(after(typed_at, 1.5));
    EXPECT_EQ(type(back, KEY_X), early);

    // No wait at all: the same game typed in one go to its end.
    limits.anyone_wait = 0;
    games.reset();
    start();
    const made quick = make(1, 2);
    fake_page quick_admin, quick_seat;
    hello(quick_admin, quick.id, quick.admin);
    hello(quick_seat, quick.id, quick.seats[0]);
    type_all(quick_admin, {SPACE, ENTER});
    type_all(quick_seat, {RIGHT, DOWN, ENTER, KEY_X, RIGHT, DOWN, ENTER, KEY_X, KEY_X});
    EXPECT_EQ(games->find(quick.id)->facts().state, server::game_state::finished);
}

// Played again with the same people: the creator asks, once the game is
// over, for a game of the same roster and options, made as a new game is
// and counted against the creator's address. Each seat's page there is sent
// its own link in it, each watcher the watch link; the creator has every
// link in the answer, a seat that is away's among them.
TEST_F(ServerRooms, TheCreatorPlaysTheGameAgainWithTheSamePeople) {
    limits.anyone_wait = 0;
    limits.games_per_hour = 2;
    games.reset();
    start();
    server::api http(*games, limits);
    const auto call = [&](const std::string& path, const std::string& authorization, const std::string& body = "") {
        return *http.answer({"POST", path, "", "application/json", authorization, body, "127.0.0.1"});
    };
    const server::http_answer first =
        call("/api/games", "", R"({"persons":2,"days":1,"wait":0,"show_actions":true,"roster":"kavotia.dat"})");
    ASSERT_EQ(first.status, 201) << first.body;
    const json links = json::parse(first.body);
    const auto token_of = [](const json& link) {
        const std::string text = link.get<std::string>();
        return text.substr(text.find("seat=") + 5);
    };
    const std::string id = links["game"], admin_token = token_of(links["admin"]);
    fake_page admin, seat0, watcher;
    auto seat1 = std::make_unique<fake_page>();
    hello(admin, id, admin_token);
    hello(seat0, id, token_of(links["seats"][0]));
    hello(*seat1, id, token_of(links["seats"][1]));
    hello(watcher, id, std::nullopt);
    games->on_message(seat0, json{{"t", "name"}, {"name", "Ann"}}.dump());
    const std::string again = "/api/games/" + id + "/again", bearer = "Bearer " + admin_token;
    // Not while it is played, nor by another than the creator.
    struct refusal_case {
        const char* name;
        std::string path, authorization;
        int status;
        const char* error;
    };
    const refusal_case not_yet[] = {
        {"in the middle of the game", again, bearer, 409, "not-over"},
        {"a seat's token", again, "Bearer " + token_of(links["seats"][0]), 403, "bad-token"},
        {"no token", again, "", 403, "bad-token"},
        {"no such game", "/api/games/0123456789abcdef/again", bearer, 404, "no-game"},
    };
    for (const refusal_case& c : not_yet) {
        SCOPED_TRACE(c.name);
        const server::http_answer a = call(c.path, c.authorization);
        EXPECT_EQ(a.status, c.status) << a.body;
        EXPECT_EQ(json::parse(a.body)["error"], c.error);
    }
    // The game to its end, seat 2 gone before it.
    type_all(admin, {SPACE, DOWN, SPACE, ENTER});
    type_all(seat0, {RIGHT, DOWN, ENTER});
    type_all(*seat1, {RIGHT, DOWN, ENTER});
    seat1.reset();
    type_all(seat0, {KEY_X, KEY_X});
    ASSERT_EQ(games->find(id)->facts().state, server::game_state::finished);

    const server::http_answer made = call(again, bearer);
    ASSERT_EQ(made.status, 201) << made.body;
    const json fresh = json::parse(made.body);
    const std::string new_id = fresh["game"];
    ASSERT_NE(new_id, id);
    ASSERT_EQ(fresh["seats"].size(), 2u);
    EXPECT_EQ(fresh["watch"], "/index.html#g=" + new_id);
    // Each page there is told its own link; the creator's page is not (its
    // links are the answer's).
    const json told_seat = seat0.last("again");
    EXPECT_EQ(told_seat,
              (json{{"t", "again"}, {"game", new_id}, {"role", "seat"}, {"seat", 0}, {"link", fresh["seats"][0]}}));
    EXPECT_EQ(watcher.last("again"),
              (json{{"t", "again"}, {"game", new_id}, {"role", "watch"}, {"seat", nullptr}, {"link", fresh["watch"]}}));
    EXPECT_TRUE(admin.of("again").empty());
    // The same roster, options and names; the set-up is the creator's.
    const server::game& g = games->find(id)->facts();
    const server::game& n = games->find(new_id)->facts();
    EXPECT_EQ(read_file(games->roster_path(new_id)), read_file(games->roster_path(id)));
    EXPECT_EQ(std::tie(n.persons, n.days, n.wait, n.show_actions), std::tie(g.persons, g.days, g.wait, g.show_actions));
    EXPECT_EQ(n.seats[0].name, "Ann");
    EXPECT_EQ(n.state, server::game_state::setup);
    // The links it was sent, and the one of the seat that was away, are
    // the seats of the new game; the creator's sets it up.
    fake_page new_admin, new_seat0, new_seat1;
    hello(new_admin, new_id, token_of(fresh["admin"]));
    hello(new_seat0, new_id, token_of(told_seat["link"]));
    hello(new_seat1, new_id, token_of(fresh["seats"][1]));
    EXPECT_EQ(new_admin.last("welcome")["role"], "admin");
    EXPECT_EQ(new_seat0.last("welcome")["seat"], 0);
    EXPECT_EQ(new_seat1.last("welcome")["seat"], 1);
    EXPECT_EQ(type(new_admin, SPACE), "taken");
    // The address's new games within the hour: the first, this one, and
    // then no more.
    const server::http_answer third = call(again, bearer);
    EXPECT_EQ(third.status, 429) << third.body;
    EXPECT_EQ(json::parse(third.body)["error"], "games-per-hour");
}

TEST_F(ServerRooms, ASeatThatComesBackHasItsKeysFromWhereItWasAndItsOldPageGoes) {
    const made g = make(1);
    fake_page admin;
    hello(admin, g.id, g.admin);
    auto seat = std::make_unique<fake_page>();
    hello(*seat, g.id, g.seats[0]);
    type_all(admin, {SPACE, ENTER});
    type_all(*seat, {RIGHT, DOWN});
    const std::vector<uint16_t> held = seat->keys();
    ASSERT_EQ(held.size(), 5u);
    EXPECT_EQ(admin.last("presence")["seats"][0]["here"], true);

    // Connected again with three keys: it is sent the other two, and the
    // first page is let go.
    auto again = std::make_unique<fake_page>();
    again->had.assign(held.begin(), held.begin() + 3);
    hello(*again, g.id, g.seats[0], 3);
    const json welcome = again->last("welcome");
    EXPECT_EQ(welcome["from"], 3);
    EXPECT_EQ(welcome["keys"], json(std::vector<uint16_t>(held.begin() + 3, held.end())));
    EXPECT_EQ(seat->last("bye")["why"], "replaced");
    // The old page going leaves the seat to the new one.
    seat.reset();
    EXPECT_EQ(admin.last("presence")["seats"][0]["here"], true);
    EXPECT_EQ(type(*again, ENTER), "taken");
    // More keys than the log holds: all of them again.
    fake_page lost;
    lost.had.assign(100, SPACE);
    hello(lost, g.id, std::nullopt, 100);
    EXPECT_EQ(lost.last("welcome")["from"], 0);
    EXPECT_EQ(lost.keys(), admin.keys());
    EXPECT_EQ(again->keys(), admin.keys());
    // A page that goes without a bye leaves its room as it goes.
    again.reset();
    EXPECT_EQ(admin.last("presence")["seats"][0]["here"], false);
    EXPECT_EQ(admin.last("presence")["watchers"], 1);
}

TEST_F(ServerRooms, EveryLimitOfARoomHasItsAnswer) {
    limits.keys_per_second = 1;
    limits.max_keys = 4;
    limits.watchers_per_game = 1;
    limits.live_games = 1;
    start();
    const made g = make(1);
    // One live game is all the hall may hold.
    server::game_request another;
    another.persons = 1;
    another.roster = read_file(std::string(KAVOTIA_DATA_DIR) + "/kavotia.dat");
    const auto refused = games->make_game(another, server::now_seconds());
    ASSERT_TRUE(std::holds_alternative<server::refusal>(refused));
    EXPECT_EQ(std::get<server::refusal>(refused).status, 503);
    EXPECT_EQ(std::get<server::refusal>(refused).word, "live-games");

    auto admin = std::make_unique<fake_page>();
    hello(*admin, g.id, g.admin);
    // Two keys at once, then one a second; the allowance is the seat's,
    // so a new page of it has none.
    EXPECT_EQ(type(*admin, SPACE), "taken");
    EXPECT_EQ(type(*admin, SPACE), "taken");
    EXPECT_EQ(type(*admin, SPACE), "rate: Too many keys at once.");
    fake_page again;
    again.had = admin->keys();
    hello(again, g.id, g.admin, 3);
    EXPECT_EQ(admin->last("bye")["why"], "replaced");
    EXPECT_EQ(type(again, SPACE), "rate: Too many keys at once.");
    // The log's length.
    sleep(1);
    EXPECT_EQ(type(again, SPACE), "taken");
    sleep(1);
    EXPECT_EQ(type(again, SPACE), "log-full: The game's log is full.");
    // Watchers.
    fake_page w1, w2;
    hello(w1, g.id, std::nullopt);
    hello(w2, g.id, std::nullopt);
    EXPECT_FALSE(w1.closed);
    EXPECT_EQ(w2.last("bye")["why"], "watchers");
    EXPECT_TRUE(w2.of("welcome").empty());
    // Chat lines: five at once; the one past them goes to nobody, and its
    // sender is told why.
    for (int n = 0; n < 6; ++n)
        games->on_message(again, json{{"t", "chat"}, {"text", "line " + std::to_string(n)}}.dump());
    EXPECT_EQ(w1.of("chat").size(), 5u);
    EXPECT_EQ(again.of("chat").size(), 5u);
    ASSERT_EQ(again.of("unsaid").size(), 1u);
    EXPECT_EQ(again.last("unsaid")["why"], "rate");
    EXPECT_TRUE(w1.of("unsaid").empty());
}

TEST_F(ServerRooms, TheHallSweepsItsGamesAndARemovedRoomLetsItsPagesGo) {
    const made unstarted = make(1);
    const made idle = make(1);
    auto seat = std::make_unique<fake_page>();
    fake_page admin, watcher;
    hello(admin, idle.id, idle.admin);
    hello(*seat, idle.id, idle.seats[0]);
    hello(watcher, unstarted.id, std::nullopt);
    type_all(admin, {SPACE, ENTER});
    // A day on, then three, then a month and more.
    const int64_t now = server::now_seconds();
    const size_t threads = threads_here();
    games->sweep(now + 25 * 3600);
    EXPECT_EQ(games->find(unstarted.id)->facts().state, server::game_state::closed);
    // A game closed lets its run and its thread go.
    EXPECT_EQ(threads_here(), threads - 1);
    EXPECT_EQ(watcher.last("state")["state"], "closed");
    EXPECT_EQ(games->find(idle.id)->facts().state, server::game_state::playing);
    EXPECT_EQ(type(*seat, RIGHT), "taken");
    games->sweep(now + 73 * 3600);
    EXPECT_EQ(games->find(idle.id)->facts().state, server::game_state::closed);
    EXPECT_EQ(type(*seat, DOWN), "over: The game is over.");
    EXPECT_EQ(games->live_games(), 0u);
    games->sweep(now + 35 * 86400);
    EXPECT_EQ(games->find(unstarted.id), nullptr);
    EXPECT_EQ(games->find(idle.id), nullptr);
    for (const fake_page* p : {&admin, seat.get(), &watcher}) EXPECT_EQ(p->last("bye")["why"], "no-game");
    // Its pages outlive it: what they send and their going touch nothing of it.
    games->on_message(*seat, json{{"t", "chat"}, {"text", "still here?"}}.dump());
    seat.reset();
    EXPECT_FALSE(std::filesystem::exists(games->recording_path(idle.id)));
}

// A recording that cannot be written in the middle of a game (the file may
// grow no more): the key goes to no page, the game is closed to every page,
// and the next start has every key that was sent.
TEST_F(ServerRooms, ARecordingThatFailsClosesItsGameAndARestartHasEveryKeySent) {
    const made g = make(1, 2);
    fake_page admin, seat;
    hello(admin, g.id, g.admin);
    hello(seat, g.id, g.seats[0]);
    type_all(admin, {SPACE, ENTER});
    type_all(seat, {RIGHT, DOWN});
    const std::vector<uint16_t> sent = seat.keys();
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Room for a part of the next key only.
    const rlimit small{static_cast<rlim_t>(std::filesystem::file_size(games->recording_path(g.id)) + 2), old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string answer = type(seat, ENTER);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(answer, "nothing");
    for (const fake_page* p : {&admin, &seat}) {
        EXPECT_EQ(p->keys(), sent);
        EXPECT_EQ(p->last("state")["state"], "closed");
    }
    EXPECT_EQ(type(seat, ENTER), "over: The game is over.");
    EXPECT_EQ(games->live_games(), 0u);

    // Started again, the game goes on from its recording, which holds every
    // key that was sent and nothing of the one cut off.
    games.reset();
    EXPECT_EQ(seat.playing, nullptr);
    start();
    const server::room* r = games->find(g.id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->facts().keys, sent);
    EXPECT_EQ(r->facts().state, server::game_state::playing);
    app::recording parsed;
    std::string why;
    ASSERT_TRUE(app::parse_recording(read_file(games->recording_path(g.id)), parsed, why)) << why;
    EXPECT_EQ(parsed.keys, sent);
    fake_page back;
    back.had = sent;
    hello(back, g.id, g.seats[0], sent.size());
    EXPECT_EQ(type(back, ENTER), "taken");
}

}  // namespace

// A run of the game that fails (memory, in life; here the test build's
// KAVOTIA_SERVER_FAIL_KEY) is never the game's end: the key it was given is
// refused as busy, said once on standard error, the recording and the lobby
// as they were, and the game plays on from its recording; the same when
// the run fails as a restart makes it again.
TEST_F(ServerRooms, ARunThatFailsRefusesItsKeyAsBusyAndTheGamePlaysOn) {
    const std::string busy = "busy: The server could not play this key; send it again.";
    ::setenv("KAVOTIA_SERVER_FAIL_KEY", "3", 1);
    const made g = make(1, 2);
    ::unsetenv("KAVOTIA_SERVER_FAIL_KEY");
    fake_page admin, seat;
    hello(admin, g.id, g.admin);
    hello(seat, g.id, g.seats[0]);
    type_all(admin, {SPACE, ENTER});
    const std::vector<uint16_t> before = seat.keys();
    ASSERT_EQ(before.size(), 3u);
    const size_t recorded = std::filesystem::file_size(games->recording_path(g.id));
    testing::internal::CaptureStderr();
    EXPECT_EQ(type(seat, RIGHT), busy);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("game " + g.id + ": its run failed"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // Nobody heard of it but its typer, and nothing of it was kept.
    EXPECT_TRUE(admin.of("refused").empty());
    for (const fake_page* p : {&admin, &seat}) EXPECT_EQ(p->keys(), before);
    EXPECT_EQ(std::filesystem::file_size(games->recording_path(g.id)), recorded);
    EXPECT_EQ(games->find(g.id)->facts().state, server::game_state::playing);
    EXPECT_EQ(games->find(g.id)->facts().keys, before);
    // Sent again, it is taken, and the game goes on as if nothing had been.
    type_all(seat, {RIGHT, DOWN});
    const std::vector<uint16_t> played = {ENTER, SPACE, ENTER, RIGHT, DOWN};
    EXPECT_EQ(admin.keys(), played);
    EXPECT_EQ(seat.last("turn")["whose"], "seat");

    // A restart whose run of the game fails makes it again from the
    // recording: the game is where it was, and plays on.
    games.reset();
    ::setenv("KAVOTIA_SERVER_FAIL_KEY", "4", 1);
    testing::internal::CaptureStderr();
    start();
    const std::string at_start = testing::internal::GetCapturedStderr();
    ::unsetenv("KAVOTIA_SERVER_FAIL_KEY");
    EXPECT_NE(at_start.find("game " + g.id + ": its run failed"), std::string::npos) << at_start;
    const server::room* r = games->find(g.id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->facts().state, server::game_state::playing);
    EXPECT_EQ(r->facts().keys, played);
    fake_page back;
    back.had = played;
    hello(back, g.id, g.seats[0], played.size());
    EXPECT_EQ(back.last("welcome")["turn"]["whose"], "seat");
    // The quit question, and back to the turn.
    type_all(back, {ESC, KEY_N});
    EXPECT_EQ(back.last("turn")["whose"], "seat");
    const std::vector<uint16_t> kept = back.keys();
    const std::string name = back.last("turn")["name"].get<std::string>();

    // A restart whose run fails each time it is made: the game keeps its
    // state, and its run is made at its next key, which is judged as ever.
    games.reset();
    ::setenv("KAVOTIA_SERVER_FAIL_KEY", "6,2", 1);
    testing::internal::CaptureStderr();
    start();
    testing::internal::GetCapturedStderr();
    ::unsetenv("KAVOTIA_SERVER_FAIL_KEY");
    EXPECT_EQ(games->find(g.id)->facts().state, server::game_state::playing);
    fake_page creator, later;
    hello(creator, g.id, g.admin);
    later.had = kept;
    hello(later, g.id, g.seats[0], kept.size());
    EXPECT_EQ(type(creator, DOWN), "not-your-turn: It is " + name + "'s turn.");
    EXPECT_EQ(later.last("turn")["whose"], "seat");
    EXPECT_EQ(type(later, DOWN), "taken");
}

// A page that comes back from what its browser kept asks before it takes
// a seat (or the creator's page) open elsewhere: it is told the seat is
// held and let go, and the page there keeps it; a free seat, a watcher and
// a hello that takes are as ever.
TEST_F(ServerRooms, AHelloThatDoesNotTakeIsToldTheSeatIsHeldAndTheHolderKeepsIt) {
    const made g = make(2);
    fake_page admin, seat1;
    hello(admin, g.id, g.admin);
    hello(seat1, g.id, g.seats[1]);
    struct asking {
        const char* what;
        std::string token;
        json held;  // null: welcomed
    };
    const std::vector<asking> cases = {
        {"seat 2, open on a page",
         g.seats[1],
         {{"t", "held"}, {"role", "seat"}, {"seat", 1}, {"text", "Seat 2 is open on another page."}}},
        {"the creator, open on a page",
         g.admin,
         {{"t", "held"}, {"role", "admin"}, {"seat", nullptr}, {"text", "The creator's page is open elsewhere."}}},
        {"seat 1, open nowhere", g.seats[0], json()},
    };
    for (const asking& c : cases) {
        fake_page page;
        hello(page, g.id, c.token, 0, false);
        if (c.held.is_null()) {
            EXPECT_EQ(page.last("welcome")["role"], "seat") << c.what;
            EXPECT_TRUE(page.of("held").empty()) << c.what;
            continue;
        }
        ASSERT_EQ(page.got.size(), 2u) << c.what;
        EXPECT_EQ(page.got[0], c.held) << c.what;
        EXPECT_EQ(page.got[1]["t"], "bye") << c.what;
        EXPECT_EQ(page.got[1]["why"], "held") << c.what;
        EXPECT_TRUE(page.of("welcome").empty()) << c.what;
    }
    // The holders were not let go, and nobody was counted twice.
    EXPECT_TRUE(admin.of("bye").empty());
    EXPECT_TRUE(seat1.of("bye").empty());
    EXPECT_EQ(admin.last("presence")["watchers"], 0);
    EXPECT_EQ(type(admin, SPACE), "taken");
    // Asked, the person takes it after all: the hello that takes.
    fake_page here;
    hello(here, g.id, g.seats[1], 0, true);
    EXPECT_EQ(here.last("welcome")["seat"], 1);
    EXPECT_EQ(seat1.last("bye")["why"], "replaced");
    // A watcher has nothing to take.
    fake_page watcher;
    hello(watcher, g.id, std::nullopt, 0, false);
    EXPECT_EQ(watcher.last("welcome")["role"], "watch");
    // "take" is true or false, nothing else.
    fake_page odd;
    games->on_message(odd, json{{"t", "hello"},
                                {"build", kavotia_build_id()},
                                {"game", g.id},
                                {"token", g.seats[0]},
                                {"have", 0},
                                {"take", 0}}
                               .dump());
    EXPECT_EQ(odd.last("bye")["why"], "malformed");
}

// Each turn says how long the game has waited for its key, by the server's
// clock: from the key that began it, to a page there then and to one that
// comes later; after a restart, from the last key.
TEST_F(ServerRooms, ATurnSaysHowLongItHasWaited) {
    const made g = make(1);
    fake_page admin;
    hello(admin, g.id, g.admin);
    EXPECT_EQ(admin.last("welcome")["turn"]["elapsed"], 0);
    type_all(admin, {SPACE, ENTER});
    const json turn = admin.last("turn");
    ASSERT_EQ(turn["whose"], "seat");
    EXPECT_EQ(turn["elapsed"], 0);
    server::game& facts = games->find(g.id)->facts();
    // Four minutes on, and a key of the same turn (it goes on being the same turn).
    facts.turn_began -= 240;
    facts.last_key -= 240;
    fake_page seat;
    hello(seat, g.id, g.seats[0]);
    type_all(seat, {RIGHT});
    EXPECT_TRUE(seat.of("turn").empty());
    fake_page late;
    hello(late, g.id, std::nullopt);
    const auto about = [](const json& t, int64_t seconds) {
        return t["elapsed"].get<int64_t>() >= seconds && t["elapsed"].get<int64_t>() <= seconds + 2;
    };
    EXPECT_TRUE(about(late.last("welcome")["turn"], 240)) << late.last("welcome")["turn"];
    EXPECT_TRUE(about(json::parse(server::reply::game_info(facts))["turn"], 240));
    // Started again, the hall counts the turn from its last key.
    games->find(g.id)->last_key_unsaved = true;
    games->find(g.id)->facts().last_key = server::now_seconds() - 60;
    games->save_times();
    games.reset();
    start();
    fake_page back;
    hello(back, g.id, g.seats[0]);
    EXPECT_TRUE(about(back.last("welcome")["turn"], 60)) << back.last("welcome")["turn"];
    // A turn that begins says 0 again.
    type_all(back, {DOWN, ENTER});
    EXPECT_EQ(back.last("turn")["elapsed"], 0);
}
