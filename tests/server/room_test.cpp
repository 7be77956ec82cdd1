// The server's rooms and hall from inside, with fake pages: what every page
// is sent for each key taken or refused (the refusal's whole sentence),
// a seat that comes back, the limits, a room removed under its pages, and
// a recording that can no longer be written in the middle of a game.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/recording.h"
#include "app/run.h"
#include "campaign/campaign.h"
#include "hall.h"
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
    void hello(fake_page& p, const std::string& id, const std::optional<std::string>& token, uint64_t have = 0) {
        games->on_message(p, json{{"t", "hello"},
                                  {"build", kavotia_build_id()},
                                  {"game", id},
                                  {"token", token ? json(*token) : json()},
                                  {"have", have}}
                                 .dump());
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
    // The roster's names as the game read them.
    const std::vector<std::string> names = {campaign.candidates[0].name, campaign.candidates[2].name,
                                            campaign.candidates[3].name};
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
    games->sweep(now + 25 * 3600);
    EXPECT_EQ(games->find(unstarted.id)->facts().state, server::game_state::closed);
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
