// kavotia-server from the outside: its HTTP API and WebSocket against bad
// requests and messages, a whole game played by two seats and a watcher
// that replays natively to the same report, and a server killed in the
// middle of a game that carries on with every key it had taken.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "api.h"
#include "app/recording.h"
#include "online_client.h"
#include "tcp_segments.h"
#include "support/game_run.h"

namespace {

// The high byte is the key's scan code and the low byte its character, 0 for the arrows. ENTER is
// 7181 in decimal, the number in the hand-written messages below.
constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, ESC = 0x011B, RIGHT = 0x4D00, DOWN = 0x5000;
// The two Y keys carry 'y' and 'Y' in the low byte. SHIFT_F6 has 0 there and 0x59, the code of
// 'Y', in its high byte; the quit question must refuse all three.
constexpr uint16_t KEY_X = 0x2D78, KEY_N = 0x316E, KEY_Y = 0x1579, KEY_SHIFT_Y = 0x1559, SHIFT_F6 = 0x5900;
// One whole turn of a seat. play_to_the_end waits for exactly these three keys, so a change in
// length has to be made there too.
const std::vector<uint16_t> REST = {RIGHT, DOWN, ENTER};

struct made_game {
    std::string id, admin;
    std::vector<std::string> seats;
};

// Makes a game and cuts the tokens out of its links. It returns a value, so ASSERT cannot be used
// here; after a failure the game comes back empty and the caller's next steps fail. The watch link
// is compared whole, which shows that it carries no token.
made_game make_game(int port, const json& request) {
    const http_reply r = http_call(port, "POST", "/api/games", request.dump());
    made_game g;
    EXPECT_EQ(r.status, 201) << r.body;
    if (r.status != 201) return g;
    g.id = r.data["game"];
    g.admin = token_of(r.data["admin"]);
    for (const auto& link : r.data["seats"]) g.seats.push_back(token_of(link));
    EXPECT_EQ(r.data["watch"], "/index.html#g=" + g.id);
    return g;
}

// A page of the tests: its WebSocket and the keys it has been sent.
struct page {
    // keys is the page's copy of the game's log, and a key's position is its index there. It grows
    // only by what the server sends, not by what the page types, so comparing two pages compares
    // what the server told them.
    ws_page ws;
    std::vector<uint16_t> keys;
    json turn;
    json welcome;
    std::vector<json> refused;

    // Connects (from the loopback address given); with keep, says it has
    // the keys it holds already.
    bool join(int port, const std::string& game, const std::optional<std::string>& token, bool keep = false,
              const std::string& from = "") {
        if (!ws.connect(port, "/ws", from)) return false;
        ws.send(hello(game, token, keep ? keys.size() : 0));
        auto w = ws.next_of("welcome");
        if (!w) return false;
        welcome = *w;
        keys.resize((*w)["from"].get<size_t>());
        for (const auto& k : (*w)["keys"]) keys.push_back(k.get<uint16_t>());
        turn = (*w)["turn"];
        return true;
    }
    // Reads what comes until it holds `count` keys (or nothing more comes).
    void read_until(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (keys.size() < count && std::chrono::steady_clock::now() < deadline) {
            auto m = ws.next(std::chrono::milliseconds(200));
            if (m) take(*m);
            if (ws.closed()) return;
        }
    }
    // Reads for a moment: what comes when nothing is expected.
    void read_a_while(std::chrono::milliseconds limit = std::chrono::milliseconds(300)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            auto m = ws.next(std::chrono::milliseconds(50));
            if (m) take(*m);
        }
    }
    void take(const json& m) {
        if (m["t"] == "keys") {
            EXPECT_EQ(m["from"].get<size_t>(), keys.size()) << "a key out of order";
            for (const auto& k : m["keys"]) keys.push_back(k.get<uint16_t>());
        } else if (m["t"] == "turn") {
            turn = m;
        } else if (m["t"] == "refused") {
            refused.push_back(m);
        }
    }
    // Sends keys, each at the position after the last, counting those in flight.
    void type(const std::vector<uint16_t>& ks) {
        uint64_t at = keys.size();
        for (uint16_t k : ks) ws.send({{"t", "key"}, {"at", at++}, {"key", k}});
    }
    // The reason of the refusal that answers a key typed now.
    std::string refusal_of(uint16_t key, std::optional<uint64_t> at = std::nullopt) {
        read_a_while(std::chrono::milliseconds(100));
        refused.clear();
        ws.send({{"t", "key"}, {"at", at ? *at : keys.size()}, {"key", key}});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (refused.empty() && std::chrono::steady_clock::now() < deadline) {
            auto m = ws.next(std::chrono::milliseconds(200));
            if (m) take(*m);
            if (m && (*m)["t"] == "keys") return "taken";
        }
        return refused.empty() ? "nothing" : refused.front()["why"].get<std::string>();
    }
};

std::string key_script(const std::vector<uint16_t>& keys) {
    std::string script;
    // "<x1C0D>" is seven characters, and the NUL makes eight.
    char text[8];
    for (uint16_t k : keys) {
        std::snprintf(text, sizeof text, "<x%04X>", k);
        script += text;
    }
    return script;
}

// Plays every turn until the game is over: a seat rests at its turn, the
// creator presses x at "PRESS ANY KEY". Every page must hold the same keys.
void play_to_the_end(page& admin, std::vector<page*> seats, std::vector<page*> all) {
    // The cap turns a game that does not move on into a failure instead of an endless loop.
    for (int round = 0; round < 400; ++round) {
        // A turn comes when whose key is read changes: the vote's two
        // "PRESS ANY KEY" in a row are told once.
        const json turn = admin.turn;
        const size_t have = admin.keys.size();
        // A turn may lie behind the keys held, since it is told only when it changes, but not
        // ahead of them.
        ASSERT_LE(turn["at"].get<size_t>(), have);
        const std::string whose = turn["whose"];
        if (whose == "over") return;
        if (whose == "seat") {
            // The order of seats is the seat number, so the caller must list the pages in that
            // order; at() throws for a seat it was not given.
            seats.at(turn["seat"].get<size_t>())->type(REST);
            // Waits for every page, not only the one that typed, since all of them are compared
            // below.
            for (page* p : all) p->read_until(have + 3);
        } else if (whose == "anyone") {
            admin.type({KEY_X});
            for (page* p : all) p->read_until(have + 1);
        } else {
            FAIL() << "the game waits for " << whose;
        }
        // The turn that the last key brought, if it brought one.
        admin.read_a_while(std::chrono::milliseconds(30));
        // Compared in every round, so a difference shows at the turn where it arose.
        for (page* p : all) ASSERT_EQ(p->keys, admin.keys);
    }
    FAIL() << "the game did not end";
}

}  // namespace

TEST(OnlineServer, TheApiRefusesBadRequests) {
    temp_folder state;
    online_server server;
    // A high games-per-hour keeps that limit from answering in place of the checks meant here.
    ASSERT_TRUE(server.start(state.path(), {"--games-per-hour=100", "--max-roster=2000"}));
    const int port = server.port();
    struct request_case {
        const char* name;
        std::string body;
        int status;
        const char* error;
    };
    // 3000 base64 characters decode to 2250 bytes, past the 2000 that --max-roster allows.
    const std::string big(3000, 'A');
    // clang-format off
    const std::vector<request_case> cases = {
        {"not JSON", "{persons:2", 400, "bad-request"},
        {"an array", "[1]", 400, "bad-request"},
        {"no persons", "{}", 400, "bad-request"},
        {"no one", R"({"persons":0})", 400, "bad-request"},
        {"nine persons", R"({"persons":9})", 400, "bad-request"},
        {"persons as a string", R"({"persons":"2"})", 400, "bad-request"},
        {"persons as a fraction", R"({"persons":1.5})", 400, "bad-request"},
        {"61 days", R"({"persons":1,"days":61})", 400, "bad-request"},
        {"wait 4", R"({"persons":1,"wait":4})", 400, "bad-request"},
        {"show_actions as 1", R"({"persons":1,"show_actions":1})", 400, "bad-request"},
        {"a path as the roster", R"({"persons":1,"roster":"../kavotia.dat"})", 400, "roster"},
        {"an absolute roster", R"({"persons":1,"roster":"/etc/passwd"})", 400, "roster"},
        {"a roster not offered", R"({"persons":1,"roster":"none.dat"})", 400, "roster"},
        {"both rosters", R"({"persons":1,"roster":"kavotia.dat","roster_content":"QQ=="})", 400, "bad-request"},
        {"not base64", R"({"persons":1,"roster_content":"!!!"})", 400, "bad-request"},
        {"a roster too large", R"({"persons":1,"roster_content":")" + big + "\"}", 413, "too-large"},
        {"a roster the game cannot use", R"({"persons":1,"roster_content":"OyBub3RoaW5nCg=="})", 400, "roster"},
        {"more persons than candidates", R"({"persons":3,"roster_content":"QSwgMSwgMSwgMSwgMSwgMQpCLCAxLCAxLCAxLCAxLCAxCg=="})",
         400, "bad-request"},
    };
    // clang-format on
    for (const request_case& c : cases) {
        SCOPED_TRACE(c.name);
        const http_reply r = http_call(port, "POST", "/api/games", c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        // An answer without an error member compares as an empty string and fails with the body
        // shown.
        EXPECT_EQ(r.data.value("error", ""), c.error) << r.body;
    }
    // A roster of its own: two candidates, read by the game's roster reader.
    const made_game g = make_game(
        port, {{"persons", 2}, {"days", 3}, {"roster_content", "QSwgMSwgMSwgMSwgMSwgMQpCLCAxLCAxLCAxLCAxLCAxCg=="}});
    // The roster comes back byte for byte as it was before base64.
    EXPECT_EQ(http_call(port, "GET", "/api/games/" + g.id + "/roster").body, "A, 1, 1, 1, 1, 1\nB, 1, 1, 1, 1, 1\n");
    const http_reply info = http_call(port, "GET", "/api/games/" + g.id);
    EXPECT_EQ(info.data["state"], "setup");
    // One key before anyone has typed: the start screen's Enter, which the server passes by
    // itself. The creator's first key therefore goes to position 1.
    EXPECT_EQ(info.data["keys"], 1);
    EXPECT_EQ(info.data["turn"]["whose"], "creator");
    // An id of the right form, but of no game.
    EXPECT_EQ(http_call(port, "GET", "/api/games/0123456789abcdef").status, 404);
    // The lobby's database lies in the state folder, and no path that climbs out of the API may
    // reach it.
    EXPECT_EQ(http_call(port, "GET", "/api/games/" + g.id + "/../../lobby.sqlite").status, 404);
    EXPECT_EQ(http_call(port, "GET", "/../lobby.sqlite").status, 404);
    // A new link for a seat only with the creator's token.
    EXPECT_EQ(http_call(port, "POST", "/api/games/" + g.id + "/seats/0/token", "", "Bearer " + g.seats[0]).status, 403);
    EXPECT_EQ(http_call(port, "POST", "/api/games/" + g.id + "/seats/0/token").status, 403);
    // Two persons have seats 0 and 1, so seat 2 is not found even with the right token.
    EXPECT_EQ(http_call(port, "POST", "/api/games/" + g.id + "/seats/2/token", "", "Bearer " + g.admin).status, 404);
    // Follows one seat through a renewed link: the page already connected is told "replaced", the
    // old token is then refused with "bad-token", and the new one opens the same seat.
    page old_seat;
    ASSERT_TRUE(old_seat.join(port, g.id, g.seats[1]));
    const http_reply fresh = http_call(port, "POST", "/api/games/" + g.id + "/seats/1/token", "", "Bearer " + g.admin);
    ASSERT_EQ(fresh.status, 200) << fresh.body;
    auto bye = old_seat.ws.next_of("bye");
    ASSERT_TRUE(bye);
    EXPECT_EQ((*bye)["why"], "replaced");
    page again;
    ASSERT_TRUE(again.ws.connect(port));
    again.ws.send(hello(g.id, g.seats[1]));
    bye = again.ws.next_of("bye");
    ASSERT_TRUE(bye);
    EXPECT_EQ((*bye)["why"], "bad-token");
    page renewed;
    ASSERT_TRUE(renewed.join(port, g.id, token_of(fresh.data["link"])));
    EXPECT_EQ(renewed.welcome["role"], "seat");
    EXPECT_EQ(renewed.welcome["seat"], 1);
    // No token or hash is in the lobby's answers or in the recording.
    const std::string recording = http_call(port, "GET", "/api/games/" + g.id + "/recording").body;
    EXPECT_EQ(recording.find(g.admin), std::string::npos);
    EXPECT_EQ(info.body.find(g.seats[0]), std::string::npos);
}

TEST(OnlineServer, BadMessagesCloseOnlyTheirConnection) {
    temp_folder state;
    online_server server;
    // 512 is above every message in the table and below the 600-character build sent after it.
    ASSERT_TRUE(server.start(state.path(), {"--max-message=512"}));
    const int port = server.port();
    const made_game g = make_game(port, {{"persons", 1}, {"days", 2}});
    // A watcher that stays through all of it.
    page watcher;
    ASSERT_TRUE(watcher.join(port, g.id, std::nullopt));
    const json good = hello(g.id, g.seats[0]);
    // Copies the good hello and changes one member, so the refusal can only be due to that member.
    auto with = [&](const char* member, json value) {
        json h = good;
        h[member] = std::move(value);
        return h.dump();
    };
    // A case sent before the hello tests the hello itself or what may come instead of it; a
    // greeted one tests the messages that a seat may send later.
    struct message_case {
        const char* name;
        bool greeted;  // sent after a good hello
        std::string text;
        const char* bye;  // the reason it is closed with
    };
    // clang-format off
    const std::vector<message_case> cases = {
        {"not JSON", false, "{\"t\":", "malformed"},
        {"an array", false, "[]", "malformed"},
        {"a string", false, "\"hello\"", "malformed"},
        {"no t", false, R"({"build":"x"})", "malformed"},
        {"t a number", false, R"({"t":1})", "malformed"},
        {"no such message", false, R"({"t":"shout"})", "malformed"},
        {"a key first", false, R"({"t":"key","at":1,"key":7181})", "no-hello"},
        {"build a number", false, with("build", 1), "malformed"},
        {"game a number", false, with("game", 7), "malformed"},
        {"game not an id", false, with("game", "../../etc"), "malformed"},
        {"token a number", false, with("token", 5), "malformed"},
        {"token not a token", false, with("token", "abc"), "malformed"},
        {"have negative", false, with("have", -1), "malformed"},
        {"have a fraction", false, with("have", 1.5), "malformed"},
        {"have a string", false, with("have", "1"), "malformed"},
        {"have missing", false, json({{"t", "hello"}, {"build", "b"}, {"game", g.id}, {"token", nullptr}}).dump(), "malformed"},
        {"another build", false, with("build", "kavotia 0.9"), "build"},
        {"no such game", false, with("game", "0123456789abcdef"), "no-game"},
        {"a token of no seat", false, with("token", std::string(32, 'a')), "bad-token"},
        {"hello twice", true, good.dump(), "malformed"},
        {"key as a string", true, R"({"t":"key","at":1,"key":"Enter"})", "malformed"},
        {"key past 16 bits", true, R"({"t":"key","at":1,"key":65536})", "malformed"},
        {"key negative", true, R"({"t":"key","at":1,"key":-1})", "malformed"},
        {"at missing", true, R"({"t":"key","key":7181})", "malformed"},
        {"at a fraction", true, R"({"t":"key","at":0.5,"key":7181})", "malformed"},
        {"at huge", true, R"({"t":"key","at":99999999999999999999,"key":7181})", "malformed"},
        {"chat a number", true, R"({"t":"chat","text":5})", "malformed"},
        {"chat too long", true, json({{"t", "chat"}, {"text", std::string(201, 'a')}}).dump(), "malformed"},
        {"name too long", true, json({{"t", "name"}, {"name", std::string(25, 'a')}}).dump(), "malformed"},
    };
    // clang-format on
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.name);
        page p;
        if (c.greeted) {
            // Each case takes the same seat again, the connection before it having been closed by
            // its own bad message.
            ASSERT_TRUE(p.join(port, g.id, g.seats[0]));
        } else {
            ASSERT_TRUE(p.ws.connect(port));
        }
        p.ws.send_text(c.text);
        // Skips whatever else the server sends first, such as a turn.
        auto bye = p.ws.next_of("bye");
        ASSERT_TRUE(bye);
        EXPECT_EQ((*bye)["why"], c.bye);
        EXPECT_TRUE(p.ws.wait_closed());
        // 1008 is WebSocket's code for a broken policy. The reason is told twice, in the bye and
        // in the close, and both must agree.
        EXPECT_EQ(p.ws.close_code(), 1008);
        EXPECT_EQ(p.ws.close_reason(), c.bye);
    }
    {
        SCOPED_TRACE("too large");
        page p;
        ASSERT_TRUE(p.ws.connect(port));
        p.ws.send_text(with("build", std::string(600, 'b')));
        EXPECT_TRUE(p.ws.wait_closed());
        // 1009 is the code for a message too big.
        EXPECT_EQ(p.ws.close_code(), 1009);
    }
    {
        SCOPED_TRACE("text that is not UTF-8");
        page p;
        ASSERT_TRUE(p.join(port, g.id, g.seats[0]));
        // The byte 0xFF cannot occur in UTF-8. The message is written by hand because dump()
        // throws on such a string, and 1007 is the code for data that does not fit its type.
        p.ws.send_text("{\"t\":\"chat\",\"text\":\"\xff\"}");
        EXPECT_TRUE(p.ws.wait_closed());
        EXPECT_EQ(p.ws.close_code(), 1007);
    }
    {
        SCOPED_TRACE("binary");
        page p;
        ASSERT_TRUE(p.ws.connect(port));
        // The same hello is accepted as text, so only the binary frame can be the reason here.
        p.ws.send_text(good.dump(), true);
        auto bye = p.ws.next_of("bye");
        ASSERT_TRUE(bye);
        EXPECT_EQ((*bye)["why"], "malformed");
    }
    // Keys the game does not take: each refused, the connection kept.
    page seat;
    ASSERT_TRUE(seat.join(port, g.id, g.seats[0]));
    page admin;
    ASSERT_TRUE(admin.join(port, g.id, g.admin));
    // Before the set-up is done the turn is the creator's, so the seat has to wait although its
    // key is a good one.
    EXPECT_EQ(seat.refusal_of(SPACE), "not-your-turn");
    EXPECT_EQ(watcher.refusal_of(SPACE), "watching");
    // The log holds one key, so 1 is the next position: 0 is stale, 2 and 1000 are ahead.
    EXPECT_EQ(admin.refusal_of(SPACE, 0), "stale");
    EXPECT_EQ(admin.refusal_of(SPACE, 2), "ahead");
    EXPECT_EQ(admin.refusal_of(SPACE, 1000), "ahead");
    EXPECT_EQ(admin.refusal_of(0), "not-a-key");
    EXPECT_EQ(admin.refusal_of(ENTER), "persons");  // no one marked
    EXPECT_EQ(admin.refusal_of(SPACE), "taken");
    seat.read_until(2);
    // The SPACE just taken moved the next position to 2, so 1, free a moment ago, is stale now.
    EXPECT_EQ(admin.refusal_of(DOWN, 1), "stale");
    EXPECT_EQ(admin.refusal_of(ENTER), "taken");
    // Every page was told of the keys taken and nothing else.
    watcher.read_until(3);
    // The start screen's Enter and the two keys taken. The refused ones in between left no trace
    // in the log.
    EXPECT_EQ(watcher.keys, (std::vector<uint16_t>{ENTER, SPACE, ENTER}));
    EXPECT_FALSE(watcher.ws.closed());
    EXPECT_EQ(http_call(port, "GET", "/api/games/" + g.id).data["state"], "playing");
}

TEST(OnlineServer, AFirstMessageMustComeInTime) {
    temp_folder state;
    online_server server;
    // The two limits are tested apart: quiet sends no hello at all and is closed after 0.3
    // seconds, while first and second send good ones and compete for a single watcher's place.
    ASSERT_TRUE(server.start(state.path(), {"--hello-timeout=0.3", "--watchers-per-game=1"}));
    const made_game g = make_game(server.port(), {{"persons", 1}});
    page quiet;
    ASSERT_TRUE(quiet.ws.connect(server.port()));
    auto bye = quiet.ws.next_of("bye", std::chrono::seconds(5));
    ASSERT_TRUE(bye);
    EXPECT_EQ((*bye)["why"], "no-hello");
    page first, second;
    ASSERT_TRUE(first.join(server.port(), g.id, std::nullopt));
    // Connects by hand, because join would wait for a welcome that does not come.
    ASSERT_TRUE(second.ws.connect(server.port()));
    second.ws.send(hello(g.id, std::nullopt));
    bye = second.ws.next_of("bye");
    ASSERT_TRUE(bye);
    EXPECT_EQ((*bye)["why"], "watchers");
}

TEST(OnlineServer, TwoSeatsAndAWatcherPlayAWholeGameThatReplaysNatively) {
    temp_folder state;
    online_server server;
    // The keys for anyone come as fast as the turns', as they would with no
    // pages to wait for.
    ASSERT_TRUE(server.start(state.path(), {"--anyone-wait=0"}));
    const int port = server.port();
    const made_game g = make_game(port, {{"persons", 2}, {"days", 2}, {"wait", 0}, {"show_actions", true}});
    page admin, seat0, seat1;
    ASSERT_TRUE(admin.join(port, g.id, g.admin));
    ASSERT_TRUE(seat0.join(port, g.id, g.seats[0]));
    ASSERT_TRUE(seat1.join(port, g.id, g.seats[1]));
    EXPECT_EQ(admin.welcome["role"], "admin");
    EXPECT_EQ(seat1.welcome["role"], "seat");
    EXPECT_EQ(seat1.welcome["seat"], 1);
    EXPECT_EQ(seat0.keys, std::vector<uint16_t>{ENTER});  // the start screen, passed by the server
    EXPECT_EQ(admin.turn["whose"], "creator");
    // The set-up: the first two candidates marked, typed quickly.
    admin.type({SPACE, DOWN, SPACE, ENTER});
    for (page* p : {&admin, &seat0, &seat1}) p->read_until(5);
    admin.read_a_while();
    ASSERT_EQ(admin.turn["whose"], "seat") << admin.turn;
    EXPECT_EQ(admin.turn["seat"], 0);
    EXPECT_EQ(admin.turn["name"], "Ambrose");
    // Out of turn, and the quit question.
    EXPECT_EQ(seat1.refusal_of(DOWN), "not-your-turn");
    EXPECT_EQ(admin.refusal_of(DOWN), "not-your-turn");
    EXPECT_EQ(seat0.refusal_of(ESC), "taken");
    seat0.read_a_while();
    EXPECT_EQ(seat0.turn["whose"], "quit");
    for (uint16_t yes : {KEY_Y, KEY_SHIFT_Y, SHIFT_F6}) EXPECT_EQ(seat0.refusal_of(yes), "quit") << yes;
    EXPECT_EQ(seat1.refusal_of(KEY_N), "not-your-turn");
    EXPECT_EQ(seat0.refusal_of(KEY_N), "taken");
    for (page* p : {&admin, &seat1}) p->read_until(seat0.keys.size());
    admin.read_a_while();
    EXPECT_EQ(admin.turn["whose"], "seat");
    // A watcher comes late, and a seat's page comes back.
    page watcher;
    ASSERT_TRUE(watcher.join(port, g.id, std::nullopt));
    EXPECT_EQ(watcher.keys, admin.keys);
    EXPECT_EQ(watcher.welcome["role"], "watch");
    page seat0_again;
    ASSERT_TRUE(seat0_again.join(port, g.id, g.seats[0]));
    auto bye = seat0.ws.next_of("bye");
    ASSERT_TRUE(bye);
    EXPECT_EQ((*bye)["why"], "replaced");
    play_to_the_end(admin, {&seat0_again, &seat1}, {&admin, &seat0_again, &seat1, &watcher});
    EXPECT_EQ(watcher.keys, admin.keys);
    EXPECT_EQ(http_call(port, "GET", "/api/games/" + g.id).data["state"], "finished");
    EXPECT_EQ(seat1.refusal_of(KEY_X), "over");

    // The recording and its roster, in a folder of their own.
    const http_reply rec = http_call(port, "GET", "/api/games/" + g.id + "/recording");
    const http_reply roster = http_call(port, "GET", "/api/games/" + g.id + "/roster");
    ASSERT_EQ(rec.status, 200);
    EXPECT_EQ(rec.disposition, "attachment; filename=\"kavotia-" + g.id + ".rec\"");
    app::recording parsed;
    std::string why;
    ASSERT_TRUE(app::parse_recording(rec.body, parsed, why)) << why;
    EXPECT_EQ(parsed.keys, admin.keys);
    EXPECT_EQ(parsed.end, app::recording_end::finished);
    EXPECT_EQ(rec.body.find(state.path()), std::string::npos);
    const std::string dir = data_dir();
    write_file(dir + "/kavotia-" + g.id + ".rec", rec.body);
    write_file(dir + "/kavotia-" + g.id + ".dat", roster.body);
    const game_result replayed =
        run_program({KAVOTIA_BIN, "--display=none", "--replay=kavotia-" + g.id + ".rec", "--report=replay.json"}, dir);
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    // The same game played by its seed and keys at one keyboard.
    std::vector<std::string> args{KAVOTIA_BIN, "--display=none", "--seed=" + std::to_string(parsed.seed),
                                  "--keys=" + key_script(admin.keys), "--report=keyboard.json"};
    args.insert(args.end(), parsed.args.begin(), parsed.args.end());
    const game_result played = run_program(args, dir);
    EXPECT_EQ(played.status, 0) << played.err;
    const std::string report = read_file(dir + "/replay.json");
    EXPECT_NE(report.find("\"winner\""), std::string::npos);
    EXPECT_NE(report.find("\"days_total\": 2,"), std::string::npos) << report;
    EXPECT_EQ(report, read_file(dir + "/keyboard.json"));
}

// The recording alone replays the game, in a folder with nothing else: it
// is the file the game itself records from the same seed, options, roster
// and keys. Its old form, for the programs before the roster line, replays
// the game with the roster beside it.
TEST(OnlineServer, ItsRecordingAloneReplaysTheGameAsTheGameRecordsIt) {
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path(), {"--anyone-wait=0"}));
    const int port = server.port();
    const made_game g = make_game(port, {{"persons", 1}, {"days", 1}, {"wait", 0}});
    page admin, seat;
    ASSERT_TRUE(admin.join(port, g.id, g.admin));
    ASSERT_TRUE(seat.join(port, g.id, g.seats[0]));
    admin.type({SPACE, ENTER});
    seat.read_until(3);
    seat.read_a_while(std::chrono::milliseconds(100));
    ASSERT_EQ(seat.turn["whose"], "seat");
    seat.type({RIGHT, DOWN, ENTER, KEY_X, KEY_X});
    seat.read_until(8);
    ASSERT_EQ(http_call(port, "GET", "/api/games/" + g.id).data["state"], "finished");
    const std::string base = "/api/games/" + g.id;
    const http_reply rec = http_call(port, "GET", base + "/recording");
    const http_reply old = http_call(port, "GET", base + "/recording?version=3");
    const http_reply roster = http_call(port, "GET", base + "/roster");
    for (const http_reply* r : {&rec, &old, &roster}) ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(old.disposition, rec.disposition);
    for (const char* query : {"?version=2", "?version=4", "?version=", "?version=3x", "?persons=1&version=1"}) {
        const http_reply no = http_call(port, "GET", base + "/recording" + query);
        EXPECT_EQ(no.status, 400) << query;
        EXPECT_EQ(no.data["error"], "bad-request") << query;
    }

    // The game itself, at one keyboard with the server's roster under its
    // name, records the same file but for the folder it was played in.
    app::recording parsed;
    std::string why;
    ASSERT_TRUE(app::parse_recording(rec.body, parsed, why)) << why;
    EXPECT_EQ(parsed.version, 4);
    EXPECT_TRUE(parsed.has_roster);
    EXPECT_EQ(parsed.roster, roster.body);
    const std::string name = "kavotia-" + g.id;
    const std::string at_keyboard = data_dir();
    write_file(at_keyboard + "/" + name + ".dat", roster.body);
    std::vector<std::string> args{KAVOTIA_BIN,
                                  "--display=none",
                                  "--seed=" + std::to_string(parsed.seed),
                                  "--keys=" + key_script(seat.keys),
                                  "--record=" + name + ".rec",
                                  "--report=keyboard.json"};
    args.insert(args.end(), parsed.args.begin(), parsed.args.end());
    const game_result played = run_program(args, at_keyboard);
    ASSERT_EQ(played.status, 0) << played.err;
    std::string recorded = read_file(at_keyboard + "/" + name + ".rec");
    const std::string folder_line = "folder " + app::quote_argument(at_keyboard) + "\n";
    ASSERT_NE(recorded.find(folder_line), std::string::npos) << recorded;
    recorded.replace(recorded.find(folder_line), folder_line.size(), "folder\n");
    EXPECT_EQ(rec.body, recorded);
    const std::string report = read_file(at_keyboard + "/keyboard.json");
    EXPECT_NE(report.find("\"winner\""), std::string::npos) << report;

    // The recording alone, in an empty folder.
    const std::string empty = temp_dir();
    write_file(empty + "/" + name + ".rec", rec.body);
    const game_result alone =
        run_program({KAVOTIA_BIN, "--display=none", "--replay=" + name + ".rec", "--report=replay.json"}, empty);
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(read_file(empty + "/replay.json"), report);

    // The old form: version 3, no roster line, the roster beside it by the
    // name its args give.
    EXPECT_EQ(old.body.rfind("kavotia recording 3\n", 0), 0u) << old.body;
    app::recording parsed_old;
    ASSERT_TRUE(app::parse_recording(old.body, parsed_old, why)) << why;
    EXPECT_EQ(parsed_old.version, 3);
    EXPECT_FALSE(parsed_old.has_roster);
    EXPECT_EQ(parsed_old.args, parsed.args);
    EXPECT_EQ(parsed_old.data, parsed.data);
    EXPECT_EQ(parsed_old.keys, parsed.keys);
    EXPECT_EQ(parsed_old.end, app::recording_end::finished);
    const std::string beside = temp_dir();
    write_file(beside + "/" + name + ".rec", old.body);
    write_file(beside + "/" + name + ".dat", roster.body);
    const game_result with_roster =
        run_program({KAVOTIA_BIN, "--display=none", "--replay=" + name + ".rec", "--report=replay.json"}, beside);
    EXPECT_EQ(with_roster.status, 0) << with_roster.err;
    EXPECT_EQ(read_file(beside + "/replay.json"), report);
}

TEST(OnlineServer, KilledMidGameItCarriesOnWithEveryKeyItTook) {
    temp_folder state;
    auto server = std::make_unique<online_server>();
    ASSERT_TRUE(server->start(state.path(), {"--anyone-wait=0"}));
    const made_game g = make_game(server->port(), {{"persons", 1}, {"days", 1}, {"wait", 0}});
    // The set-up, then the one turn and the vote's two keys in a burst.
    const std::vector<uint16_t> burst = {RIGHT, DOWN, ENTER, KEY_X, KEY_X};
    std::vector<uint16_t> taken;
    {
        page admin, seat;
        ASSERT_TRUE(admin.join(server->port(), g.id, g.admin));
        ASSERT_TRUE(seat.join(server->port(), g.id, g.seats[0]));
        admin.type({SPACE, ENTER});
        seat.read_until(3);
        seat.read_a_while(std::chrono::milliseconds(100));
        ASSERT_EQ(seat.turn["whose"], "seat");
        // The server killed as the first comes back.
        seat.type(burst);
        seat.read_until(4);
        server->kill_hard();
        seat.read_a_while(std::chrono::milliseconds(100));
        taken = seat.keys;
        ASSERT_GE(taken.size(), 4u);
    }
    server = std::make_unique<online_server>();
    ASSERT_TRUE(server->start(state.path(), {"--anyone-wait=0"}));
    page seat;
    ASSERT_TRUE(seat.join(server->port(), g.id, g.seats[0]));
    ASSERT_GE(seat.keys.size(), taken.size());
    EXPECT_EQ(std::vector<uint16_t>(seat.keys.begin(), seat.keys.begin() + static_cast<long>(taken.size())), taken);
    // A page that had them all goes on from where it was.
    page again;
    again.keys = seat.keys;
    ASSERT_TRUE(again.join(server->port(), g.id, std::nullopt, true));
    EXPECT_EQ(again.welcome["from"], seat.keys.size());
    EXPECT_TRUE(again.welcome["keys"].empty());
    // The rest of the burst, and the game is over.
    const size_t done = seat.keys.size() - 3;
    seat.type(std::vector<uint16_t>(burst.begin() + static_cast<long>(done), burst.end()));
    seat.read_until(3 + burst.size());
    again.read_until(3 + burst.size());
    EXPECT_EQ(again.keys, seat.keys);
    EXPECT_EQ(http_call(server->port(), "GET", "/api/games/" + g.id).data["state"], "finished");
    app::recording parsed;
    std::string why;
    const std::string recording = http_call(server->port(), "GET", "/api/games/" + g.id + "/recording").body;
    ASSERT_TRUE(app::parse_recording(recording, parsed, why));
    EXPECT_EQ(parsed.keys, seat.keys);
    // Its roster line, written when the game was made, once.
    EXPECT_TRUE(parsed.has_roster);
    EXPECT_EQ(parsed.roster, http_call(server->port(), "GET", "/api/games/" + g.id + "/roster").body);
    EXPECT_EQ(recording.find("\nroster "), recording.rfind("\nroster ")) << recording;
    EXPECT_EQ(server->stop(), 0);
    EXPECT_EQ(server->errors(), "kavotia-server: stopping on SIGTERM\n");
}

// Two seats typing their turns in bursts, day after day, with the signals
// a server's neighbours may send it between keys: the games the server
// plays in its own process never make those signals end it.
TEST(OnlineServer, ATwoPersonGameOfSeveralDaysLeavesTheServerItsSignals) {
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path(), {"--keys-per-second=100000", "--anyone-wait=0"}));
    const int port = server.port();
    const made_game g = make_game(port, {{"persons", 2}, {"days", 5}, {"wait", 0}});
    page admin, seat0, seat1;
    ASSERT_TRUE(admin.join(port, g.id, g.admin));
    ASSERT_TRUE(seat0.join(port, g.id, g.seats[0]));
    ASSERT_TRUE(seat1.join(port, g.id, g.seats[1]));
    admin.type({SPACE, DOWN, SPACE, DOWN, ENTER});
    for (page* p : {&admin, &seat0, &seat1}) p->read_until(6);
    admin.read_a_while();
    ASSERT_EQ(admin.turn["whose"], "seat") << admin.turn;
    // A write's signal sent from outside, once the game has been played in
    // the server's process: ignored, as before any game.
    server.send_signal(SIGPIPE);
    play_to_the_end(admin, {&seat0, &seat1}, {&admin, &seat0, &seat1});
    EXPECT_GT(admin.keys.size(), 30u);
    server.send_signal(SIGPIPE);
    admin.read_a_while();
    ASSERT_TRUE(server.running()) << server.errors();
    EXPECT_EQ(http_call(port, "GET", "/api/games/" + g.id).data["state"], "finished");
    EXPECT_EQ(server.stop(), 0);
    EXPECT_EQ(server.errors(), "kavotia-server: stopping on SIGTERM\n");
}

TEST(OnlineServer, EveryLimitHasItsAnswer) {
    temp_folder state;
    {
        online_server server;
        // The limits are small so that each can be reached with a few requests; the order of the
        // steps below depends on their values.
        ASSERT_TRUE(server.start(state.path(), {"--games-per-hour=2", "--connections-per-address=3",
                                                "--keys-per-second=1", "--max-keys=5"}));
        const int port = server.port();
        const made_game g = make_game(port, {{"persons", 1}, {"days", 2}});
        // Uses up the second of the two games allowed in an hour, so the next request meets the
        // limit.
        make_game(port, {{"persons", 1}});
        const http_reply third = http_call(port, "POST", "/api/games", R"({"persons":1})");
        EXPECT_EQ(third.status, 429);
        EXPECT_EQ(third.data["error"], "games-per-hour");
        // Keys per second: two at once, then one a second.
        page admin;
        ASSERT_TRUE(admin.join(port, g.id, g.admin));
        // Sent at positions 1, 2 and 3. The first two are taken and bring the log to three keys;
        // the third passes the allowance and is refused at 3.
        admin.type({SPACE, SPACE, SPACE});
        admin.read_until(3);
        admin.read_a_while();
        ASSERT_EQ(admin.keys.size(), 3u);
        ASSERT_EQ(admin.refused.size(), 1u);
        EXPECT_EQ(admin.refused[0]["why"], "rate");
        EXPECT_EQ(admin.refused[0]["at"], 3);
        // The allowance is the seat's, not the connection's: connecting
        // again gives no new one.
        page again;
        // Takes the creator's place with the same token, which closes the first connection.
        ASSERT_TRUE(again.join(port, g.id, g.admin));
        admin.read_a_while();
        EXPECT_TRUE(admin.ws.closed());
        EXPECT_EQ(again.refusal_of(SPACE), "rate");
        // The log's length.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        // The pause of 2.1 seconds earned two keys, and these two fill the log to its five.
        EXPECT_EQ(again.refusal_of(SPACE), "taken");
        EXPECT_EQ(again.refusal_of(SPACE), "taken");
        // Long enough to earn one more key, so the refusal that follows is due to the full log and
        // not to the rate.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        EXPECT_EQ(again.refusal_of(SPACE), "log-full");
        // Connections from one address: this test's three, then no more.
        page w1, w2, w3;
        ASSERT_TRUE(w1.join(port, g.id, std::nullopt));
        ASSERT_TRUE(w2.join(port, g.id, std::nullopt));
        // again, w1 and w2 are the three allowed, the creator's first connection having closed.
        // The fourth is turned away before it says hello.
        ASSERT_TRUE(w3.ws.connect(port));
        auto bye = w3.ws.next_of("bye");
        ASSERT_TRUE(bye);
        EXPECT_EQ((*bye)["why"], "connections");
        EXPECT_FALSE(w1.ws.closed());
        EXPECT_EQ(server.stop(), 0);
    }
    // Carried through three servers on one state folder: the first makes the game, the second
    // closes it, the third removes it.
    std::string id;
    {
        // A game never set up, closed when the server next looks: kept to be
        // watched and downloaded, its keys refused.
        online_server server;
        ASSERT_TRUE(server.start(state.path()));
        id = make_game(server.port(), {{"persons", 1}}).id;
        EXPECT_EQ(server.stop(), 0);
    }
    {
        online_server server;
        // With 0 hours allowed, a game that was not set up is overdue as soon as the server
        // starts.
        ASSERT_TRUE(server.start(state.path(), {"--unstarted-hours=0"}));
        EXPECT_EQ(http_call(server.port(), "GET", "/api/games/" + id).data["state"], "closed");
        page watcher;
        ASSERT_TRUE(watcher.join(server.port(), id, std::nullopt));
        // For a watcher a closed game looks like one that is over, and its recording can still be
        // fetched.
        EXPECT_EQ(watcher.welcome["turn"]["whose"], "over");
        EXPECT_EQ(http_call(server.port(), "GET", "/api/games/" + id + "/recording").status, 200);
        EXPECT_EQ(server.stop(), 0);
    }
    {
        // Then removed, its files too.
        online_server server;
        // Nothing is kept after its end, so the closed game goes at this start.
        ASSERT_TRUE(server.start(state.path(), {"--keep-days=0"}));
        EXPECT_EQ(http_call(server.port(), "GET", "/api/games/" + id).status, 404);
        EXPECT_FALSE(std::filesystem::exists(state.path() + "/games/kavotia-" + id + ".rec"));
        EXPECT_FALSE(std::filesystem::exists(state.path() + "/games/kavotia-" + id + ".dat"));
        EXPECT_EQ(server.stop(), 0);
        EXPECT_EQ(server.errors(), "kavotia-server: stopping on SIGTERM\n");
    }
}

TEST(OnlineServer, ALobbyBusyForAMomentRefusesOneNewGameNotTheNext) {
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path()));
    // Another writer holds the lobby past the server's patience.
    sqlite3* other = nullptr;
    // Opens the server's own database file from the test, as a second connection to it.
    ASSERT_EQ(sqlite3_open((state.path() + "/lobby.sqlite").c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would take it only at the first write
    // and hold nobody up.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const http_reply busy = http_call(server.port(), "POST", "/api/games", R"({"persons":1})");
    // A passing trouble, so the answer is 503 and the server goes on.
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.data["error"], "storage");
    // Nothing was written; the COMMIT only gives the lock back.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once it lets go, games are made again.
    const http_reply made = http_call(server.port(), "POST", "/api/games", R"({"persons":1})");
    EXPECT_EQ(made.status, 201);
    EXPECT_EQ(server.stop(), 0);
}

TEST(OnlineServer, BehindAProxyTheLimitsGoByTheAddressItGives) {
    const std::string body = R"({"persons":1})";
    temp_folder state;
    {
        online_server server;
        // With one game an hour for each address, a second request shows at once which address it
        // was counted under.
        ASSERT_TRUE(server.start(state.path(), {"--trust-proxy", "--games-per-hour=1"}));
        EXPECT_EQ(http_call(server.port(), "POST", "/api/games", body, "", "192.0.2.1").status, 201);
        EXPECT_EQ(http_call(server.port(), "POST", "/api/games", body, "", "192.0.2.1").status, 429);
        // Another address in the header has a count of its own, though all three requests come
        // from the same machine.
        EXPECT_EQ(http_call(server.port(), "POST", "/api/games", body, "", "192.0.2.2").status, 201);
        EXPECT_EQ(server.stop(), 0);
    }
    {
        // Not told to trust one, the server takes the connection's own address.
        online_server server;
        ASSERT_TRUE(server.start(state.path(), {"--games-per-hour=1"}));
        EXPECT_EQ(http_call(server.port(), "POST", "/api/games", body, "", "192.0.2.3").status, 201);
        // The header differs from the first request's, but without --trust-proxy both count as the
        // one address they were sent from.
        EXPECT_EQ(http_call(server.port(), "POST", "/api/games", body, "", "192.0.2.4").status, 429);
        EXPECT_EQ(server.stop(), 0);
    }
}

// What the machine has (descriptors, the disk, the signals it is sent)
// against what any client can do: none of it ends a game or the server.
namespace {

// The descriptors the server holds open, and which of them are sockets.
std::vector<int> descriptors_of(int pid, bool sockets_only = false) {
    std::vector<int> fds;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        if (sockets_only) {
            const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
            if (ec || target.rfind("socket:", 0) != 0) continue;
        }
        fds.push_back(std::stoi(entry.path().filename().string()));
    }
    return fds;
}

// A TCP connection of the tests' own to the server, from a loopback
// address, that sends nothing unless told to.
class raw_connection {
public:
    raw_connection(const std::string& from, int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        sockaddr_in me{}, server{};
        me.sin_family = server.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &me.sin_addr);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        server.sin_port = htons(static_cast<uint16_t>(port));
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) return;
        ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server);
    }
    ~raw_connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    raw_connection(const raw_connection&) = delete;
    raw_connection& operator=(const raw_connection&) = delete;
    bool opened() const { return fd_ >= 0; }
    // Sends the text once the connection is made; what comes back within
    // the time, until the server closes ("" for nothing).
    std::string ask(const std::string& text, std::chrono::milliseconds limit) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(limit.count())) != 1 || ::send(fd_, text.data(), text.size(), 0) < 0)
            return "";
        return answer(limit);
    }
    // What comes until the server closes the connection, or the time is out.
    std::string answer(std::chrono::milliseconds limit) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) return got;
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                closed_ = true;
                return got;
            }
            got.append(chunk, static_cast<size_t>(n));
        }
    }
    bool closed_by_server() const { return closed_; }

private:
    int fd_;
    bool closed_ = false;
};

std::string get_request(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// The server's own limit of descriptors, as a server started by default has it.
void limit_descriptors(int pid, rlim_t most) {
    const rlimit r{most, most};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &r, nullptr), 0) << std::strerror(errno);
}

// This test's own limit raised to at least `want`; false when it cannot be.
bool raise_own_descriptors(rlim_t want) {
    rlimit r{};
    ::getrlimit(RLIMIT_NOFILE, &r);
    if (r.rlim_cur >= want) return true;
    if (r.rlim_max < want) r.rlim_max = want;
    r.rlim_cur = want;
    return ::setrlimit(RLIMIT_NOFILE, &r) == 0;
}

// A game past its set-up, with its creator's and its seat's pages.
struct game_in_play {
    made_game g;
    page admin, seat;
    bool start(int port) {
        g = make_game(port, {{"persons", 1}, {"days", 30}, {"wait", 0}});
        if (!admin.join(port, g.id, g.admin) || !seat.join(port, g.id, g.seats[0])) return false;
        admin.type({SPACE, ENTER});
        seat.read_until(3);
        seat.read_a_while(std::chrono::milliseconds(100));
        return seat.turn["whose"] == "seat";
    }
};

}  // namespace

TEST(OnlineServer, FiveThousandIdleConnectionsFromOneAddressLeaveEveryGamePlaying) {
    if (!raise_own_descriptors(8192)) GTEST_SKIP() << "this test holds 5 000 connections: no descriptors for them";
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path(), {"--hello-timeout=2", "--keys-per-second=1000"}));
    const int port = server.port();
    limit_descriptors(server.pid(), 1024);
    std::vector<std::unique_ptr<game_in_play>> games;
    for (int k = 0; k < 3; ++k) {
        games.push_back(std::make_unique<game_in_play>());
        ASSERT_TRUE(games.back()->start(port));
    }
    // A connection that never sends a request is let go in time.
    raw_connection quiet("127.0.0.3", port);
    // Silent connections from one address, as fast as they can be made.
    std::vector<std::unique_ptr<raw_connection>> flood;
    for (int k = 0; k < 5000; ++k) {
        flood.push_back(std::make_unique<raw_connection>("127.0.0.1", port));
        ASSERT_TRUE(flood.back()->opened());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The server holds twice the limit of them at most (the refused ones to
    // be told so), far from its own limit.
    EXPECT_LT(descriptors_of(server.pid()).size(), 200u);
    // Others are served, and the games go on.
    raw_connection other("127.0.0.2", port);
    const std::string rosters = other.ask(get_request("/api/rosters"), std::chrono::seconds(5));
    ASSERT_EQ(rosters.rfind("HTTP/1.1 200", 0), 0u) << rosters;
    for (auto& in_play : games) {
        page seat;
        ASSERT_TRUE(seat.join(port, in_play->g.id, in_play->g.seats[0], false, "127.0.0.2"));
        seat.type(REST);
        seat.read_until(6);
        EXPECT_EQ(seat.keys.size(), 6u);
        in_play->admin.read_until(6);
        EXPECT_EQ(in_play->admin.keys, seat.keys);
        EXPECT_FALSE(in_play->admin.ws.closed());
        EXPECT_EQ(http_call(port, "GET", "/api/games/" + in_play->g.id, "", "", "", "127.0.0.2").data["state"],
                  "playing");
    }
    quiet.answer(std::chrono::seconds(4));
    EXPECT_TRUE(quiet.closed_by_server());
    flood.clear();
    EXPECT_TRUE(server.running()) << server.errors();
    EXPECT_EQ(server.stop(), 0);
}

TEST(OnlineServer, OutOfDescriptorsTheServerClosesWhatComesAndWaitsWithoutSpinning) {
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path(), {"--hello-timeout=30", "--connections-per-address=1000"}));
    const int port = server.port();
    limit_descriptors(server.pid(), static_cast<rlim_t>(descriptors_of(server.pid()).size() + 20));
    // Its descriptors taken by connections it may keep.
    std::vector<std::unique_ptr<raw_connection>> held;
    for (int k = 0; k < 40; ++k) held.push_back(std::make_unique<raw_connection>("127.0.0.1", port));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One more is closed at once rather than left waiting in the queue.
    raw_connection late("127.0.0.2", port);
    late.answer(std::chrono::seconds(3));
    EXPECT_TRUE(late.closed_by_server());
    // And while it is so, the server waits between its accepts: a second
    // of it costs a small part of a second of the processor.
    auto cpu_ticks = [&] {
        std::ifstream stat("/proc/" + std::to_string(server.pid()) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(all.substr(all.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int k = 3; k <= 15 && fields >> field; ++k)
            if (k >= 14) ticks += std::stol(field);  // utime, stime
        return ticks;
    };
    std::vector<std::unique_ptr<raw_connection>> waiting;
    for (int k = 0; k < 50; ++k) waiting.push_back(std::make_unique<raw_connection>("127.0.0.4", port));
    const long before = cpu_ticks();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(cpu_ticks() - before, sysconf(_SC_CLK_TCK) / 4);
    // Once they go, it serves again.
    held.clear();
    waiting.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(http_call(port, "GET", "/api/rosters").status, 200);
    ASSERT_TRUE(server.running()) << server.errors();
    EXPECT_EQ(server.stop(), 0);
    EXPECT_EQ(server.errors(),
              "kavotia-server: out of descriptors: new connections are closed\n"
              "kavotia-server: stopping on SIGTERM\n");
}

TEST(OnlineServer, ASlowDiskSlowsTheSyncsNotTheDescriptors) {
    temp_folder state;
    online_server server;
    ::setenv("KAVOTIA_SERVER_SYNC_DELAY_MS", "20", 1);
    const bool started =
        server.start(state.path(), {"--games-per-hour=100", "--keys-per-second=100000", "--sync-ms=5"});
    ::unsetenv("KAVOTIA_SERVER_SYNC_DELAY_MS");
    ASSERT_TRUE(started);
    const int port = server.port();
    const size_t idle = descriptors_of(server.pid()).size();
    constexpr size_t GAMES = 20;
    std::vector<std::unique_ptr<page>> admins;
    std::vector<made_game> games;
    for (size_t k = 0; k < GAMES; ++k) {
        games.push_back(make_game(port, {{"persons", 1}}));
        admins.push_back(std::make_unique<page>());
        ASSERT_TRUE(admins.back()->join(port, games.back().id, games.back().admin));
    }
    // Keys into every game, much faster than the disk syncs them.
    size_t most = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        for (auto& admin : admins) admin->type(std::vector<uint16_t>(5, SPACE));
        for (auto& admin : admins) {
            admin->read_until(admin->keys.size() + 5);
            most = std::max(most, descriptors_of(server.pid()).size());
        }
    }
    EXPECT_GT(admins.front()->keys.size(), 20u);
    // Each game: its page, its recording, and at most one copy in syncing.
    EXPECT_LE(most, idle + 3 * GAMES + 8);
    EXPECT_EQ(server.stop(), 0);
}

TEST(OnlineServer, FloodsOfNamesAndOfRefusedRostersAreHeldBack) {
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path(), {"--games-per-hour=5"}));
    const int port = server.port();
    const made_game g = make_game(port, {{"persons", 1}});
    page seat, watcher;
    ASSERT_TRUE(seat.join(port, g.id, g.seats[0]));
    ASSERT_TRUE(watcher.join(port, g.id, std::nullopt));
    watcher.read_a_while();
    // Names and chat come without what would turn or hide their text.
    seat.ws.send({{"t", "name"}, {"name", "Eve\u202Elive\u200B"}});
    seat.ws.send({{"t", "chat"}, {"text", "a\u2066b\uFEFFc\u200Dd"}});
    auto presence = watcher.ws.next_of("presence");
    ASSERT_TRUE(presence);
    EXPECT_EQ((*presence)["seats"][0]["name"], "Evelive");
    auto chat = watcher.ws.next_of("chat");
    ASSERT_TRUE(chat);
    EXPECT_EQ((*chat)["text"], "abcd");
    // A seat renaming itself over and over: as many names as chat lines.
    for (int k = 0; k < 30; ++k) seat.ws.send({{"t", "name"}, {"name", "Name " + std::to_string(k)}});
    watcher.read_a_while(std::chrono::milliseconds(1000));
    size_t renamed = 0;
    for (const json& m : watcher.ws.seen)
        if (m["t"] == "presence" && m["seats"][0]["name"].get<std::string>().rfind("Name ", 0) == 0) ++renamed;
    EXPECT_GE(renamed, 4u);
    EXPECT_LE(renamed, 5u);
    EXPECT_FALSE(seat.ws.closed());
    // Rosters the game cannot use: each refused from memory (nothing
    // written to the state folder) and counted like a game made.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (state.path() + "/games").c_str(), IN_CREATE | IN_MOVED_TO), 0);
    std::vector<int> statuses;
    for (int k = 0; k < 7; ++k)
        statuses.push_back(
            http_call(port, "POST", "/api/games", R"({"persons":1,"roster_content":"OyBub3RoaW5nCg=="})").status);
    EXPECT_EQ(statuses, (std::vector<int>{400, 400, 400, 400, 429, 429, 429}));
    char events[4096];
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "a refused roster reached the disk";
    ::close(watch);
    EXPECT_EQ(http_call(port, "POST", "/api/games", R"({"persons":1})").status, 429);
    EXPECT_EQ(server.stop(), 0);
}

TEST(OnlineServer, WritesSignalsSentFromOutsideNeverEndTheServer) {
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path(), {"--keys-per-second=100000"}));
    const int port = server.port();
    // Idle.
    for (int sig : {SIGXFSZ, SIGPIPE}) server.send_signal(sig);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(server.running()) << server.errors();
    EXPECT_EQ(http_call(port, "GET", "/api/rosters").status, 200);
    // And while games are played in its process, key after key.
    const made_game g = make_game(port, {{"persons", 1}});
    page admin;
    ASSERT_TRUE(admin.join(port, g.id, g.admin));
    std::atomic<bool> typing{true};
    std::thread sender([&] {
        for (int k = 0; typing && k < 5000; ++k) {
            server.send_signal(k % 2 == 0 ? SIGXFSZ : SIGPIPE);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    for (int round = 0; round < 20 && !admin.ws.closed(); ++round) {
        admin.type(std::vector<uint16_t>(10, SPACE));
        admin.read_until(admin.keys.size() + 10, std::chrono::seconds(10));
    }
    typing = false;
    sender.join();
    EXPECT_EQ(admin.keys.size(), 201u);
    ASSERT_TRUE(server.running()) << server.errors();
    EXPECT_EQ(server.stop(), 0);
    EXPECT_EQ(server.errors(), "kavotia-server: stopping on SIGTERM\n");
}

// Every socket sends what it is given at once (no wait for the peer's
// acknowledgement), and a key's keys and turn reach each page together, in
// one write: one segment, never the turn after the keys.
TEST(OnlineServer, EverySocketSendsWhatItIsGivenAtOnce) {
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path()));
    const int port = server.port();
    game_in_play in_play;
    ASSERT_TRUE(in_play.start(port));
    raw_connection unfinished("127.0.0.2", port);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The server's own sockets, looked at through copies of them.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, server.pid(), 0));
    ASSERT_GE(pidfd, 0) << std::strerror(errno);
    int connections = 0;
    struct page_socket {
        int copy;
        uint32_t segments;
    };
    std::vector<page_socket> pages;
    for (const int fd : descriptors_of(server.pid(), true)) {
        const int copy = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, fd, 0));
        if (copy < 0 && errno == EPERM) GTEST_SKIP() << "no copies of another process's descriptors here";
        ASSERT_GE(copy, 0) << std::strerror(errno);
        int listening = 0, type = 0, domain = 0, nodelay = 0;
        socklen_t size = sizeof(int);
        ::getsockopt(copy, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size);
        ::getsockopt(copy, SOL_SOCKET, SO_TYPE, &type, &size);
        ::getsockopt(copy, SOL_SOCKET, SO_DOMAIN, &domain, &size);
        if (!listening && type == SOCK_STREAM && (domain == AF_INET || domain == AF_INET6)) {
            ::getsockopt(copy, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size);
            EXPECT_EQ(nodelay, 1) << "socket " << fd;
            ++connections;
            sockaddr_in peer{};
            socklen_t peer_size = sizeof peer;
            ::getpeername(copy, reinterpret_cast<sockaddr*>(&peer), &peer_size);
            if (peer.sin_family == AF_INET && ntohl(peer.sin_addr.s_addr) == INADDR_LOOPBACK) {
                pages.push_back({copy, data_segments_sent(copy)});
                continue;
            }
        }
        ::close(copy);
    }
    ::close(pidfd);
    EXPECT_EQ(connections, 3);  // the two pages, and one that has sent nothing yet
    ASSERT_EQ(pages.size(), 2u);
    // The quit question: a key, and a turn.
    const size_t before = in_play.seat.keys.size();
    in_play.seat.type({ESC});
    for (page* p : {&in_play.admin, &in_play.seat}) {
        p->read_until(before + 1);
        p->read_a_while(std::chrono::milliseconds(100));
        EXPECT_EQ(p->keys.size(), before + 1);
        EXPECT_EQ(p->turn["whose"], "quit");
    }
    for (const page_socket& p : pages) {
        EXPECT_EQ(data_segments_sent(p.copy) - p.segments, 1u) << "the key and its turn, as they were sent";
        ::close(p.copy);
    }
    EXPECT_EQ(server.stop(), 0);
}

TEST(OnlineServer, BehindAProxyAnIPv6NetworkIsOneAddressAndUnreadRequestsHaveALimit) {
    const std::string body = R"({"persons":1})";
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path(),
                             {"--trust-proxy", "--games-per-hour=1", "--unfinished-requests=4", "--hello-timeout=30"}));
    const int port = server.port();
    struct proxied_case {
        const char* real_ip;
        int status;
    };
    // clang-format off
    const proxied_case cases[] = {
        {"2001:db8:1:2::1", 201},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", 429},  // the same /64
        {"2001:db8:1:3::1", 201},
        {"::ffff:192.0.2.9", 201},
        {"192.0.2.9", 429},
    };
    // clang-format on
    for (const proxied_case& c : cases)
        EXPECT_EQ(http_call(port, "POST", "/api/games", body, "", c.real_ip).status, c.status) << c.real_ip;
    // The proxy's connections that have not sent their request yet: as
    // many as the limit are kept, the others closed at once.
    const size_t idle = descriptors_of(server.pid()).size();
    std::vector<std::unique_ptr<raw_connection>> unread;
    for (int k = 0; k < 20; ++k) unread.push_back(std::make_unique<raw_connection>("127.0.0.1", port));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(descriptors_of(server.pid()).size(), idle + 4);
    unread.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(http_call(port, "GET", "/api/rosters", "", "", "192.0.2.10").status, 200);
    EXPECT_EQ(server.stop(), 0);
}

TEST(OnlineServer, TheSiteServesNoLinkOutOfItsFolder) {
    temp_folder top;
    const std::string site = top.path() + "/site", outside = top.path() + "/outside";
    std::filesystem::create_directories(site + "/inner");
    std::filesystem::create_directories(outside);
    write_file(site + "/index.html", "the page");
    write_file(site + "/inner/part.js", "a part");
    write_file(outside + "/secret.txt", "not the site's");
    std::filesystem::create_symlink(outside + "/secret.txt", site + "/absolute.txt");
    std::filesystem::create_symlink("../outside/secret.txt", site + "/relative.txt");
    std::filesystem::create_directory_symlink(outside, site + "/folder");
    std::filesystem::create_symlink("/proc/self/root/etc/hostname", site + "/proc.txt");
    std::filesystem::create_symlink("inner/part.js", site + "/within.js");
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path(), {"--site=" + site}));
    const int port = server.port();
    EXPECT_EQ(http_call(port, "GET", "/").body, "the page");
    EXPECT_EQ(http_call(port, "GET", "/inner/part.js").body, "a part");
    EXPECT_EQ(http_call(port, "GET", "/within.js").body, "a part");  // a link that stays inside
    // A file larger than any one read, every byte value in it, sent whole;
    // a HEAD says its length alone.
    std::string large;
    for (size_t i = 0; i < 3 * 1024 * 1024 + 17; ++i) large += static_cast<char>((i * 7 + i / 251) & 0xFF);
    write_file(site + "/large.wasm", large);
    const http_reply whole = http_call(port, "GET", "/large.wasm");
    EXPECT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.body == large) << whole.body.size() << " bytes";
    const http_reply head = http_call(port, "HEAD", "/large.wasm");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.length, std::to_string(large.size()));
    EXPECT_TRUE(head.body.empty());
    for (const char* out : {"/absolute.txt", "/relative.txt", "/folder/secret.txt", "/proc.txt"}) {
        const http_reply r = http_call(port, "GET", out);
        EXPECT_EQ(r.status, 404) << out;
        EXPECT_EQ(r.body.find("not the site's"), std::string::npos) << out;
    }
    EXPECT_EQ(server.stop(), 0);
}

// The page the server serves is marked as its own, at / and by its name;
// every other file of the site goes as it is.
TEST(OnlineServer, ThePageItServesIsMarkedAsItsOwn) {
    temp_folder top;
    const std::string page = "<!doctype html>\n<html><head><title>kavotia</title></head><body></body></html>";
    write_file(top.path() + "/index.html", page);
    write_file(top.path() + "/other.html", page);
    write_file(top.path() + "/part.js", "'<head>'");
    temp_folder state;
    online_server server;
    ASSERT_TRUE(server.start(state.path(), {"--site=" + top.path()}));
    const int port = server.port();
    const std::string marked = server::marked_page(page);
    EXPECT_NE(marked, page);
    for (const char* path : {"/", "/index.html"}) {
        const http_reply r = http_call(port, "GET", path);
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.body, marked) << path;
        // A HEAD says the length of the page as it goes.
        const http_reply head = http_call(port, "HEAD", path);
        EXPECT_EQ(head.status, 200) << path;
        EXPECT_EQ(head.length, std::to_string(marked.size())) << path;
        EXPECT_TRUE(head.body.empty()) << path;
    }
    EXPECT_EQ(http_call(port, "GET", "/other.html").body, page);
    EXPECT_EQ(http_call(port, "GET", "/part.js").body, "'<head>'");
    EXPECT_EQ(server.stop(), 0);
}

TEST(OnlineServer, AfterAFullDiskEveryGameIsAsItsRecordingSays) {
    if (::geteuid() != 0) GTEST_SKIP() << "a small tmpfs for the state folder needs root to be mounted";
    temp_folder top;
    const std::string state = top.path() + "/state";
    std::filesystem::create_directories(state);
    if (::mount("tmpfs", state.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct unmount {
        std::string path;
        ~unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmounted{state};
    std::string setup_id, play_id;
    {
        online_server server;
        ASSERT_TRUE(server.start(state, {"--keys-per-second=100000", "--games-per-hour=100"}));
        const int port = server.port();
        game_in_play in_play;
        ASSERT_TRUE(in_play.start(port));
        play_id = in_play.g.id;
        const made_game g = make_game(port, {{"persons", 1}});
        setup_id = g.id;
        page admin;
        ASSERT_TRUE(admin.join(port, g.id, g.admin));
        // The disk filled by another.
        {
            std::ofstream filler(state + "/filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), block.size())) {}
        }
        // A new game's roster cannot be kept, and nothing of it is left.
        const http_reply refused =
            http_call(port, "POST", "/api/games",
                      R"({"persons":1,"roster_content":"QSwgMSwgMSwgMSwgMSwgMQpCLCAxLCAxLCAxLCAxLCAxCg=="})");
        EXPECT_EQ(refused.status, 503) << refused.body;
        // The game in its set-up types until its recording can take no more.
        bool closed = false;
        for (int round = 0; round < 200 && !closed && !admin.ws.closed(); ++round) {
            admin.type(std::vector<uint16_t>(10, SPACE));
            admin.read_a_while(std::chrono::milliseconds(20));
            for (const json& m : admin.ws.seen) closed = closed || (m["t"] == "state" && m["state"] == "closed");
        }
        EXPECT_TRUE(closed) << "the disk never refused a key";
        in_play.seat.type(REST);
        in_play.seat.read_a_while();
        for (const auto& entry : std::filesystem::directory_iterator(state + "/games"))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path() << " was left behind";
        std::filesystem::remove(state + "/filler");
        server.stop();
    }
    // Started again with room on the disk: every game where its recording
    // says it is, and played on from there.
    online_server server;
    ASSERT_TRUE(server.start(state));
    const int port = server.port();
    for (const auto& [id, expected] : {std::pair{setup_id, "setup"}, std::pair{play_id, "playing"}}) {
        app::recording parsed;
        std::string why;
        ASSERT_TRUE(app::parse_recording(read_file(state + "/games/kavotia-" + id + ".rec"), parsed, why)) << why;
        const http_reply info = http_call(port, "GET", "/api/games/" + id);
        EXPECT_EQ(info.data["state"], expected) << id;
        EXPECT_EQ(info.data["keys"], parsed.keys.size()) << id;
    }
    page watcher;
    ASSERT_TRUE(watcher.join(port, play_id, std::nullopt));
    EXPECT_EQ(watcher.turn["whose"], "seat");
    EXPECT_EQ(server.stop(), 0);
}
