// kavotia --join against a kavotia-server started here: headless seats,
// the creator and a watcher playing one game through the server, keys the
// server refuses, the quit question, a client killed and a server killed
// in the middle of a game, and a program that loads none of it unless it
// joins.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/door.h"
#include "app/recording.h"
#include "app/run.h"
#include "online_client.h"
#include "support/game_run.h"
#include "support/tmux_session.h"

namespace {

// The game's links as the server made them, from the site's root.
struct game_links {
    std::string id, admin, watch;
    std::vector<std::string> seats;
};

game_links new_game(int port, int persons, int days) {
    const http_reply r = http_call(port, "POST", "/api/games", json{{"persons", persons}, {"days", days}}.dump());
    game_links g;
    EXPECT_EQ(r.status, 201) << r.body;
    if (r.status != 201) return g;
    g.id = r.data["game"];
    g.admin = r.data["admin"];
    g.watch = r.data["watch"];
    for (const auto& link : r.data["seats"]) g.seats.push_back(link);
    return g;
}

json game_state(int port, const std::string& id) { return http_call(port, "GET", "/api/games/" + id).data; }

std::string server_recording(int port, const std::string& id) {
    return http_call(port, "GET", "/api/games/" + id + "/recording").body;
}

std::vector<uint16_t> keys_of(const std::string& recording) {
    app::recording rec;
    std::string why;
    EXPECT_TRUE(app::parse_recording(recording, rec, why)) << why;
    return rec.keys;
}

// A recording without its folder line: where it was played.
std::string without_folder(const std::string& recording) {
    std::istringstream in(recording);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("folder", 0) != 0) out += line + "\n";
    return out;
}

// kavotia --display=none --join=LINK in a folder of its own with the
// game's data, its outputs beside it.
struct joined_client {
    std::string dir = data_dir();
    child proc;
    bool start(int port, const std::string& link, const std::string& keys, std::vector<std::string> more = {}) {
        std::vector<std::string> argv{KAVOTIA_BIN,         "--display=none",
                                      "--join=http://127.0.0.1:" + std::to_string(port) + link,
                                      "--keys=" + keys,    "--frame-log=" + dir + "/frames.log",
                                      "--record=" + dir + "/joined.rec", "--report=" + dir + "/report.json"};
        argv.insert(argv.end(), more.begin(), more.end());
        return proc.start(argv, dir, dir + "/out", dir + "/err");
    }
    int wait() { return proc.wait(std::chrono::seconds(60)); }
    std::string err() const { return read_file(dir + "/err"); }
    std::string file(const std::string& name) const { return read_file(dir + "/" + name); }
};

// A page of the test's own at a seat: its keys typed straight to the server.
struct typist {
    ws_page ws;
    size_t have = 0;
    bool join(int port, const std::string& id, const std::string& link) {
        if (!ws.connect(port)) return false;
        ws.send(hello(id, token_of(link)));
        auto w = ws.next_of("welcome");
        if (!w) return false;
        have = (*w)["keys"].size();
        return true;
    }
    void type(const std::vector<uint16_t>& keys) {
        for (uint16_t k : keys) ws.send({{"t", "key"}, {"at", have++}, {"key", k}});
    }
};

bool game_has_keys(int port, const std::string& id, size_t keys, const std::string& whose) {
    return wait_for([&] {
        const json s = game_state(port, id);
        return s["keys"] == keys && s["turn"]["whose"] == whose;
    });
}

// The lines of a frame log where the game waits for a key, without their
// ticks: the picture's CRC and the cursor at each.
std::vector<std::string> key_waits(const std::string& frame_log) {
    std::vector<std::string> waits;
    for (const std::string& line : frame_lines_without_ticks(frame_log))
        if (line.rfind("key ", 0) == 0 || line.rfind("char ", 0) == 0) waits.push_back(line);
    return waits;
}

constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, DOWN = 0x5000, RIGHT = 0x4D00;
const std::vector<uint16_t> REST = {RIGHT, DOWN, ENTER};
const std::string REST_KEYS = "<Right><Down><Enter>";

// A game of one seat and one day, set up by a page of the test's own: the
// game waits for the seat's first turn (no id when it does not).
game_links game_at_the_seats_turn(int port) {
    game_links g = new_game(port, 1, 1);
    typist creator;
    if (!creator.join(port, g.id, g.admin)) return {};
    creator.type({SPACE, ENTER});
    return game_has_keys(port, g.id, 3, "seat") ? g : game_links{};
}

// A game of two seats and one day, set up by pages of the test's own, the
// first seat's page there too: the game waits for the first seat's turn
// (no id when it does not).
game_links game_at_the_first_of_two_seats(int port, typist& creator, typist& first) {
    game_links g = new_game(port, 2, 1);
    if (!creator.join(port, g.id, g.admin) || !first.join(port, g.id, g.seats[0])) return {};
    creator.type({SPACE, DOWN, SPACE, ENTER});
    return game_has_keys(port, g.id, 5, "seat") ? g : game_links{};
}


class JoinedGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start(state.path())) << server.errors(); }
    temp_folder state;
    online_server server;
};

// The creator sets the game up, the seat plays its turn and the vote's
// keys, a watcher looks on: each plays the server's game, shows the
// native game's pictures at its key waits, and records and reports what
// the server's recording replayed natively does.
TEST_F(JoinedGame, EveryoneOfAGamePlaysTheServersGame) {
    const game_links g = new_game(server.port(), 1, 1);
    joined_client creator, seat, watcher;
    ASSERT_TRUE(watcher.start(server.port(), g.watch, ""));
    ASSERT_TRUE(creator.start(server.port(), g.admin, "<Space><Enter>"));
    ASSERT_TRUE(seat.start(server.port(), g.seats[0], REST_KEYS + "xx"));
    EXPECT_EQ(seat.wait(), 0) << seat.err();
    EXPECT_EQ(watcher.wait(), 0) << watcher.err();
    // The creator's keys were used up when the vote waited for anyone.
    EXPECT_EQ(creator.wait(), 3) << creator.err();
    EXPECT_NE(creator.err().find("no more keys"), std::string::npos) << creator.err();
    EXPECT_EQ(game_state(server.port(), g.id)["state"], "finished");

    const std::string recorded = server_recording(server.port(), g.id);
    std::vector<uint16_t> want{ENTER, SPACE, ENTER};
    want.insert(want.end(), REST.begin(), REST.end());
    want.insert(want.end(), {0x2D78, 0x2D78});
    EXPECT_EQ(keys_of(recorded), want);
    const std::string native_dir = data_dir();
    write_file(native_dir + "/server.rec", recorded);
    const game_result native = run_game_binary(
        {"--replay=" + native_dir + "/server.rec", "--frame-log=" + native_dir + "/frames.log"}, native_dir);
    ASSERT_EQ(native.status, 0) << native.err;
    const std::vector<std::string> native_waits = key_waits(read_file(native_dir + "/frames.log"));
    for (joined_client* c : {&seat, &watcher, &creator}) {
        const std::string joined = without_folder(c->file("joined.rec"));
        if (c == &creator) {
            // Recorded up to where it left, the vote's keys not yet taken.
            const std::string all = without_folder(recorded);
            EXPECT_EQ(joined, all.substr(0, all.rfind("xx\n")) + "\n") << c->err();
        } else {
            EXPECT_EQ(joined, without_folder(recorded)) << c->err();
            EXPECT_EQ(c->file("report.json"), native.report);
        }
        // Every key wait it showed, the native game showed with the same
        // picture, one after another: the keys it caught up with shown never.
        const std::vector<std::string> waits = key_waits(c->file("frames.log"));
        ASSERT_FALSE(waits.empty());
        EXPECT_NE(std::search(native_waits.begin(), native_waits.end(), waits.begin(), waits.end()),
                  native_waits.end())
            << testing::PrintToString(waits) << "\nnot among\n" << testing::PrintToString(native_waits);
    }
    // The seat and the watcher showed the game to its end.
    for (joined_client* c : {&seat, &watcher})
        EXPECT_EQ(key_waits(c->file("frames.log")).back(), native_waits.back());
}

// A key the server refuses is said and changes nothing; the quit
// question's yes is never sent: the program is left there, and the same
// link comes back to the seat at its question.
TEST_F(JoinedGame, RefusedKeysAndTheQuitQuestionChangeNothing) {
    const game_links g = new_game(server.port(), 1, 1);
    joined_client creator;
    // Enter with nobody marked: refused, as the game has one seat.
    ASSERT_TRUE(creator.start(server.port(), g.admin, "<Enter><Space><Enter>"));
    ASSERT_TRUE(game_has_keys(server.port(), g.id, 3, "seat"));
    {
        joined_client leaving;
        ASSERT_TRUE(leaving.start(server.port(), g.seats[0], "<Esc>y<Right>"));
        EXPECT_EQ(leaving.wait(), 1) << leaving.err();
        EXPECT_NE(leaving.err().find("quit question"), std::string::npos) << leaving.err();
    }
    const json at_question = game_state(server.port(), g.id);
    EXPECT_EQ(at_question["keys"], 4);
    EXPECT_EQ(at_question["turn"]["whose"], "quit");
    EXPECT_EQ(at_question["state"], "playing");
    joined_client back;
    ASSERT_TRUE(back.start(server.port(), g.seats[0], "n" + REST_KEYS + "xx"));
    EXPECT_EQ(back.wait(), 0) << back.err();
    EXPECT_EQ(creator.wait(), 3) << creator.err();
    EXPECT_NE(creator.err().find("Mark 1 person"), std::string::npos) << creator.err();
    std::vector<uint16_t> want{ENTER, SPACE, ENTER, 0x011B, 0x316E};
    want.insert(want.end(), REST.begin(), REST.end());
    want.insert(want.end(), {0x2D78, 0x2D78});
    EXPECT_EQ(keys_of(server_recording(server.port(), g.id)), want);
}

// A client killed while it waits for another seat joins again by the same
// link, catches up unseen and plays on at its own seat.
TEST_F(JoinedGame, AKilledClientComesBackToItsSeat) {
    typist creator, first;
    const game_links g = game_at_the_first_of_two_seats(server.port(), creator, first);
    ASSERT_FALSE(g.id.empty());
    {
        joined_client second;
        ASSERT_TRUE(second.start(server.port(), g.seats[1], REST_KEYS));
        ASSERT_TRUE(wait_for([&] { return game_state(server.port(), g.id)["seats"][1]["here"] == true; }));
        second.proc.signal(SIGKILL);
        EXPECT_EQ(second.wait(), 128 + SIGKILL);
    }
    first.have = 5;
    first.type(REST);
    ASSERT_TRUE(game_has_keys(server.port(), g.id, 8, "seat"));
    joined_client again;
    ASSERT_TRUE(again.start(server.port(), g.seats[1], REST_KEYS + "xx"));
    EXPECT_EQ(again.wait(), 0) << again.err();
    EXPECT_EQ(game_state(server.port(), g.id)["state"], "finished");
    EXPECT_EQ(without_folder(again.file("joined.rec")), without_folder(server_recording(server.port(), g.id)));
}

// The server killed while a joined seat waits for the other's turn, and
// started again: the seat connects again by itself and plays on, no key
// lost or played twice.
TEST(JoinedGameServer, ASeatSurvivesTheServerKilledAndStartedAgain) {
    temp_folder state;
    const std::string port_option = "--port=" + std::to_string(free_port());
    auto server = std::make_unique<online_server>();
    ASSERT_TRUE(server->start(state.path(), {port_option})) << server->errors();
    const int port = server->port();
    const game_links g = new_game(port, 2, 1);
    joined_client first;
    {
        typist creator;
        ASSERT_TRUE(creator.join(port, g.id, g.admin));
        creator.type({SPACE, DOWN, SPACE, ENTER});
        ASSERT_TRUE(first.start(port, g.seats[0], REST_KEYS + "xx"));
        ASSERT_TRUE(game_has_keys(port, g.id, 8, "seat"));
        server->kill_hard();
    }
    server = std::make_unique<online_server>();
    ASSERT_TRUE(server->start(state.path(), {port_option})) << server->errors();
    ASSERT_EQ(server->port(), port);
    typist second;
    ASSERT_TRUE(second.join(port, g.id, g.seats[1]));
    second.type(REST);
    EXPECT_EQ(first.wait(), 0) << first.err();
    EXPECT_NE(first.err().find("connection is lost"), std::string::npos) << first.err();
    std::vector<uint16_t> want{ENTER, SPACE, DOWN, SPACE, ENTER};
    for (int seat = 0; seat < 2; ++seat) want.insert(want.end(), REST.begin(), REST.end());
    want.insert(want.end(), {0x2D78, 0x2D78});
    const std::string recorded = server_recording(port, g.id);
    EXPECT_EQ(keys_of(recorded), want);
    EXPECT_EQ(without_folder(first.file("joined.rec")), without_folder(recorded));
}

// A game that never joins loads none of the network's libraries; a
// program without its network module says so in one line.
TEST(JoinedGameProgram, OnlyAJoinLoadsTheNetwork) {
    const game_result ldd = run_program({"ldd", KAVOTIA_BIN});
    ASSERT_EQ(ldd.status, 0) << ldd.err;
    for (const char* library : {"libssl", "libcrypto", "boost"})
        EXPECT_EQ(ldd.out.find(library), std::string::npos) << library << " in\n" << ldd.out;
    const std::string alone = temp_dir();
    std::filesystem::copy_file(KAVOTIA_BIN, alone + "/kavotia");
    std::filesystem::permissions(alone + "/kavotia", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    const game_result without =
        run_program({alone + "/kavotia", "--display=none", "--join=http://127.0.0.1:1/index.html#g=0123456789abcdef"},
                    alone);
    EXPECT_EQ(without.status, 2);
    EXPECT_NE(without.err.find("kavotia-network.so"), std::string::npos) << without.err;
    EXPECT_EQ(std::count(without.err.begin(), without.err.end(), '\n'), 1) << without.err;
}

}  // namespace

namespace {

// A certificate for localhost alone, made here, in dir/NAME.pem (the
// certificate) and dir/NAME-key.pem.
void make_certificate(const std::string& dir, const std::string& name) {
    const game_result made = run_program({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                          "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost",
                                          "-keyout", dir + "/" + name + "-key.pem", "-out", dir + "/" + name + ".pem"});
    ASSERT_EQ(made.status, 0) << made.err;
}

// TLS in front of the server, as a proxy would put it: socat on a port of
// its own with the certificate made here.
class JoinedGameOverTls : public JoinedGame {
protected:
    void SetUp() override {
        JoinedGame::SetUp();
        make_certificate(certs, "server");
        make_certificate(certs, "other");
        write_file(certs + "/both.pem", read_file(certs + "/server.pem") + read_file(certs + "/server-key.pem"));
        tls_port = free_port();
        ASSERT_TRUE(proxy.start({find_program("socat"),
                                 "OPENSSL-LISTEN:" + std::to_string(tls_port) +
                                     ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + certs + "/both.pem",
                                 "TCP:127.0.0.1:" + std::to_string(server.port())},
                                certs, certs + "/proxy.out", certs + "/proxy.err"));
        ASSERT_TRUE(wait_for([&] {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(tls_port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(s);
            return up;
        }));
    }
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }
    // A client of the link through the proxy, trusting the certificate of
    // that name alone.
    bool join(joined_client& client, const std::string& host, const std::string& trusted, const std::string& link,
              const std::string& keys) {
        setenv("SSL_CERT_FILE", (certs + "/" + trusted + ".pem").c_str(), 1);
        std::vector<std::string> argv{KAVOTIA_BIN, "--display=none",
                                      "--join=https://" + host + ":" + std::to_string(tls_port) + link,
                                      "--keys=" + keys};
        const bool started = client.proc.start(argv, client.dir, client.dir + "/out", client.dir + "/err");
        unsetenv("SSL_CERT_FILE");
        return started;
    }
    std::string certs = temp_dir();
    int tls_port = 0;
    child proxy;
};

// Through TLS a seat plays its turn, the server's certificate checked.
TEST_F(JoinedGameOverTls, ASeatPlaysItsTurnThroughTls) {
    const game_links g = game_at_the_seats_turn(server.port());
    ASSERT_FALSE(g.id.empty());
    joined_client seat;
    ASSERT_TRUE(join(seat, "localhost", "server", g.seats[0], REST_KEYS));
    // Its keys used up at the vote's "press any key".
    EXPECT_EQ(seat.wait(), 3) << seat.err();
    EXPECT_EQ(game_state(server.port(), g.id)["keys"], 6);
}

// A certificate the client does not trust, or one for another name, ends
// the join with the reason, once, and nothing is sent.
TEST_F(JoinedGameOverTls, ACertificateNotTrustedIsRefused) {
    const game_links g = new_game(server.port(), 1, 1);
    struct refusal {
        const char* host;
        const char* trusted;
    };
    for (const refusal r : {refusal{"localhost", "other"}, refusal{"127.0.0.1", "server"}}) {
        joined_client creator;
        ASSERT_TRUE(join(creator, r.host, r.trusted, g.admin, "<Space><Enter>"));
        EXPECT_EQ(creator.wait(), 1) << r.host << " " << creator.err();
        EXPECT_NE(creator.err().find("certificate is not trusted"), std::string::npos) << creator.err();
        EXPECT_EQ(creator.err().find("connecting again"), std::string::npos) << creator.err();
    }
    EXPECT_EQ(game_state(server.port(), g.id)["keys"], 1);
}

}  // namespace

namespace {

// A game made from the command line with a roster of the player's own:
// its links printed, labelled, the set-up typed as the creator, then the
// turns as the seat asked for.
TEST_F(JoinedGame, AGameMadeFromTheCommandLine) {
    const std::string roster = std::string(FIXTURE_DIR) + "/rosters/three.dat";
    joined_client maker;
    ASSERT_TRUE(maker.proc.start({KAVOTIA_BIN, "--display=none",
                                  "--host-online=http://127.0.0.1:" + std::to_string(server.port()) + "/index.html",
                                  "--persons=2", "--seat=2", "-d1", "-l" + roster,
                                  "--keys=<Space><Down><Space><Enter>" + REST_KEYS},
                                 maker.dir, maker.dir + "/out", maker.dir + "/err"));
    ASSERT_TRUE(wait_for([&] { return read_file(maker.dir + "/out").find("watch: ") != std::string::npos; }));
    std::istringstream lines(read_file(maker.dir + "/out"));
    std::vector<std::string> labels, links;
    for (std::string line; std::getline(lines, line);) {
        labels.push_back(line.substr(0, line.find(": ")));
        links.push_back(line.substr(line.find(": ") + 2));
    }
    ASSERT_EQ(labels, (std::vector<std::string>{"creator", "seat 1", "seat 2", "watch"}));
    const std::string site = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string id = links[3].substr(links[3].find("#g=") + 3);
    EXPECT_EQ(links[3], site + "/index.html#g=" + id);
    EXPECT_EQ(http_call(server.port(), "GET", "/api/games/" + id + "/roster").body, read_file(roster));
    ASSERT_TRUE(game_has_keys(server.port(), id, 5, "seat"));
    joined_client first;
    ASSERT_TRUE(first.start(server.port(), links[1].substr(site.size()), REST_KEYS));
    // Both with their keys used up at the vote's "press any key".
    EXPECT_EQ(maker.wait(), 3) << maker.err();
    EXPECT_NE(maker.err().find("you take seat 2"), std::string::npos) << maker.err();
    EXPECT_EQ(first.wait(), 3) << first.err();
    const json state = game_state(server.port(), id);
    EXPECT_EQ(state["keys"], 11);
    EXPECT_EQ(state["days"], 1);
    EXPECT_EQ(state["turn"]["whose"], "anyone");
}

}  // namespace

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether every line of want from the first that got holds comes in got,
// in order, other lines between them.
std::string missing_line(const std::vector<std::string>& want, const std::vector<std::string>& got) {
    auto from = want.begin();
    while (from != want.end() && std::find(got.begin(), got.end(), *from) == got.end()) ++from;
    if (from == want.end()) return "no line of the game at all";
    auto at = got.begin();
    for (auto w = from; w != want.end(); ++w) {
        at = std::find(at, got.end(), *w);
        if (at == got.end()) return *w;
        ++at;
    }
    return "";
}

// A seat joined from the terminal in tmux and a watcher joined as text:
// the terminal's keys reach the server and the others, each shows the
// native game's pictures at its key waits, and the watcher says what the
// native text display says of the same recording.
TEST_F(JoinedGame, ATerminalSeatAndATextWatcher) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the terminal and the text display come with the terminal's module";
#endif
    const game_links g = new_game(server.port(), 1, 1);
    const std::string site = "http://127.0.0.1:" + std::to_string(server.port());
    joined_client watcher;
    ASSERT_TRUE(watcher.proc.start({KAVOTIA_BIN, "--display=text", "--join=" + site + g.watch,
                                    "--frame-log=" + watcher.dir + "/frames.log"},
                                   watcher.dir, watcher.dir + "/out", watcher.dir + "/err"));
    tmux_session terminal;
    const std::string frames = terminal.dir() + "/frames.log";
    terminal.start(terminal.game_command({"--join=" + site + g.seats[0], "--frame-log=" + frames}), 80, 26);
    ASSERT_TRUE(terminal.wait_for_game());
    // A key out of turn: refused, said under the picture, and nothing changes.
    terminal.send_script("<Down>");
    EXPECT_TRUE(wait_for([&] { return terminal.capture().find("The creator sets the game up.") != std::string::npos; }))
        << terminal.capture();
    EXPECT_EQ(game_state(server.port(), g.id)["keys"], 1);
    joined_client creator;
    ASSERT_TRUE(creator.start(server.port(), g.admin, "<Space><Enter>"));
    ASSERT_TRUE(game_has_keys(server.port(), g.id, 3, "seat"));
    // Its turn said on the line under the picture.
    ASSERT_TRUE(wait_for([&] { return terminal.capture().find("Your turn") != std::string::npos; }))
        << terminal.capture();
    // F8 at its turn: the status shown under the picture, never sent.
    terminal.send("F8");
    EXPECT_TRUE(wait_for([&] { return terminal.capture().find("Day 1 of 1, ") != std::string::npos; }))
        << terminal.capture();
    EXPECT_EQ(game_state(server.port(), g.id)["keys"], 3);
    terminal.send_script(REST_KEYS);
    ASSERT_TRUE(game_has_keys(server.port(), g.id, 6, "anyone"));
    // The vote's two keys, each once the terminal's game waits for it.
    auto char_waits = [&] {
        const std::vector<std::string> waits = key_waits(read_file(frames));
        return std::count_if(waits.begin(), waits.end(), [](const std::string& w) { return w.rfind("char", 0) == 0; });
    };
    for (int vote_key = 1; vote_key <= 2; ++vote_key) {
        ASSERT_TRUE(wait_for([&] { return char_waits() >= vote_key; }, std::chrono::seconds(40)));
        terminal.send_script("x");
        ASSERT_TRUE(wait_for([&] { return game_state(server.port(), g.id)["keys"] == 6 + vote_key; })) << vote_key;
    }
    EXPECT_EQ(game_state(server.port(), g.id)["state"], "finished");
    EXPECT_EQ(watcher.wait(), 0) << watcher.err();
    EXPECT_EQ(creator.wait(), 3) << creator.err();
    ASSERT_TRUE(wait_for([&] { return read_file(frames).find(" end ") != std::string::npos; }));

    const std::string native_dir = data_dir();
    write_file(native_dir + "/server.rec", server_recording(server.port(), g.id));
    const game_result native =
        run_program({KAVOTIA_BIN, "--display=text", "--replay=server.rec", "--frame-log=frames.log"}, native_dir);
    ASSERT_EQ(native.status, 0) << native.err;
    const std::vector<std::string> native_waits = key_waits(read_file(native_dir + "/frames.log"));
    for (const std::string& log : {frames, watcher.dir + "/frames.log"}) {
        const std::vector<std::string> waits = key_waits(read_file(log));
        ASSERT_FALSE(waits.empty()) << log;
        EXPECT_NE(std::search(native_waits.begin(), native_waits.end(), waits.begin(), waits.end()),
                  native_waits.end())
            << log << "\n" << testing::PrintToString(waits) << "\nnot among\n" << testing::PrintToString(native_waits);
        EXPECT_EQ(waits.back(), native_waits.back()) << log;
    }
    EXPECT_EQ(missing_line(lines_of(native.out), lines_of(watcher.file("out"))), "") << watcher.file("out");
}

}  // namespace

namespace {

// The seat taken by another connection: the joined client says the
// server's words and leaves, without connecting again.
TEST_F(JoinedGame, ASeatTakenElsewhereLeaves) {
    const game_links g = new_game(server.port(), 1, 1);
    joined_client seat;
    ASSERT_TRUE(seat.start(server.port(), g.seats[0], REST_KEYS));
    ASSERT_TRUE(wait_for([&] { return game_state(server.port(), g.id)["seats"][0]["here"] == true; }));
    typist elsewhere;
    ASSERT_TRUE(elsewhere.join(server.port(), g.id, g.seats[0]));
    EXPECT_EQ(seat.wait(), 1) << seat.err();
    EXPECT_NE(seat.err().find("--join: "), std::string::npos) << seat.err();
    EXPECT_EQ(seat.err().find("connecting again"), std::string::npos) << seat.err();
}

}  // namespace

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr const char* FAKE_GAME = "0123456789abcdef";

// A server of the test's own that answers every hello with the one
// message it is given, and serves the roster: to see what a client does
// with a welcome or a bye the real server would not give it.
class one_welcome_server {
public:
    explicit one_welcome_server(json answer)
        : answer_(std::move(answer)), roster_(read_file(data_dir() + "/kavotia.dat")) {
        thread_ = std::thread([this] { serve(); });
    }
    ~one_welcome_server() {
        stopping_ = true;
        tcp::socket wake(io_);
        boost::system::error_code ignored;
        wake.connect({asio::ip::make_address("127.0.0.1"), port()}, ignored);
        thread_.join();
        for (std::thread& t : connections_) t.join();
    }
    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    int hellos() const { return hellos_; }

private:
    void serve() {
        while (!stopping_) {
            tcp::socket s(io_);
            boost::system::error_code ec;
            acceptor_.accept(s, ec);
            if (ec || stopping_) return;
            connections_.emplace_back([this, s = std::move(s)]() mutable { answer(std::move(s)); });
        }
    }
    void answer(tcp::socket s) {
        namespace http = beast::http;
        boost::system::error_code ec;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::read(s, buffer, request, ec);
        if (ec) return;
        if (!beast::websocket::is_upgrade(request)) {
            http::response<http::string_body> roster{http::status::ok, 11};
            roster.body() = roster_;
            roster.prepare_payload();
            http::write(s, roster, ec);
            return;
        }
        beast::websocket::stream<tcp::socket> ws(std::move(s));
        ws.accept(request, ec);
        beast::flat_buffer hello;
        ws.read(hello, ec);
        if (ec) return;
        ++hellos_;
        ws.text(true);
        ws.write(asio::buffer(answer_.dump()), ec);
        while (!ec) ws.read(hello, ec);
    }

    json answer_;
    std::string roster_;
    asio::io_context io_;
    tcp::acceptor acceptor_{io_, {asio::ip::make_address("127.0.0.1"), 0}};
    std::atomic<bool> stopping_{false};
    std::atomic<int> hellos_{0};
    std::thread thread_;
    std::vector<std::thread> connections_;
};

// The welcome to the creator's set-up of that game, the text screen's
// checksum given.
json setup_welcome(uint32_t crc) {
    const std::string game = FAKE_GAME;
    return {{"t", "welcome"}, {"role", "admin"}, {"seat", nullptr}, {"game", game}, {"state", "setup"},
            {"header", {{"seed", 1}, {"args", {"-d1", "-w1", "-lkavotia-" + game + ".dat"}},
                        {"roster", "/api/games/" + game + "/roster"}, {"roster_name", "kavotia-" + game + ".dat"}}},
            {"from", 0}, {"keys", {ENTER}}, {"turn", {{"whose", "creator"}, {"at", 1}, {"crc", crc}}},
            {"seats", json::array()}, {"chat", json::array()}};
}

// kavotia --join of the creator's link of the fake game, headless.
bool join_fake(joined_client& creator, const one_welcome_server& fake) {
    return creator.proc.start({KAVOTIA_BIN, "--display=none",
                               "--join=http://127.0.0.1:" + std::to_string(fake.port()) + "/index.html#g=" + FAKE_GAME +
                                   "&seat=0123456789abcdef0123456789abcdef"},
                              creator.dir, creator.dir + "/out", creator.dir + "/err");
}

// The text screen's checksum at the set-up screen of that game, as the
// native game has it.
uint32_t setup_screen_crc() {
    app::door_request request;
    request.seed = 1;
    request.days = 1;
    request.wait = 1;
    request.roster = {std::string("kavotia-") + FAKE_GAME + ".dat",
                      std::make_shared<const std::string>(read_file(data_dir() + "/kavotia.dat"))};
    request.pictures = {"kavotia.cg2", std::make_shared<const std::string>(read_file(data_dir() + "/kavotia.cg2"))};
    request.keys = {ENTER};
    return app::door_run(request).screen_crc;
}

// A welcome whose checksum is the game's goes on; one that is not is
// played again from the start, as often as the page does, then given up.
TEST(JoinedGameInStep, TheTextScreenIsCheckedAtEachTurn) {
    const uint32_t right = setup_screen_crc();
    struct step_case {
        uint32_t crc;
        int status;  // the creator's keys used up at its set-up, or out of step for good
        int hellos;
        const char* said;
    };
    for (const step_case c : {step_case{right, 3, 1, "no more keys"},
                              step_case{right ^ 1, 1, 3, "cannot play this game in step with the server"}}) {
        one_welcome_server fake(setup_welcome(c.crc));
        joined_client creator;
        ASSERT_TRUE(join_fake(creator, fake));
        EXPECT_EQ(creator.wait(), c.status) << creator.err();
        EXPECT_EQ(fake.hellos(), c.hellos) << creator.err();
        EXPECT_NE(creator.err().find(c.said), std::string::npos) << creator.err();
    }
}

// A server of another build says so at the hello: the client leaves
// with the server's words and its own build, once, and tries no more.
TEST(JoinedGameInStep, AServerOfAnotherBuildIsLeft) {
    one_welcome_server fake({{"t", "bye"},
                             {"why", "build"},
                             {"text", "This server plays kavotia 0.9.0 recording 3; load the page again."}});
    joined_client creator;
    ASSERT_TRUE(join_fake(creator, fake));
    EXPECT_EQ(creator.wait(), 1) << creator.err();
    EXPECT_EQ(fake.hellos(), 1) << creator.err();
    const std::string err = creator.err();
    EXPECT_NE(err.find(std::string("this program is ") + kavotia_build_id() + ", not the server's build"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("kavotia 0.9.0 recording 3"), std::string::npos) << err;
    EXPECT_EQ(err.find("connecting again"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace

namespace {

// The text display at a seat, its input ended (standard input from
// /dev/null): at its turn it ends as it would offline, its keys used up.
TEST_F(JoinedGame, ATextSeatWhoseInputEndedLeavesAtItsTurn) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the terminal and the text display come with the terminal's module";
#endif
    const game_links g = game_at_the_seats_turn(server.port());
    ASSERT_FALSE(g.id.empty());
    joined_client seat;
    ASSERT_TRUE(seat.proc.start({KAVOTIA_BIN, "--display=text",
                                 "--join=http://127.0.0.1:" + std::to_string(server.port()) + g.seats[0]},
                                seat.dir, seat.dir + "/out", seat.dir + "/err"));
    EXPECT_EQ(seat.wait(), 3) << seat.err();
    EXPECT_NE(seat.err().find("no more keys"), std::string::npos) << seat.err();
    EXPECT_NE(read_file(seat.dir + "/out").find("Your turn"), std::string::npos) << read_file(seat.dir + "/out");
    EXPECT_EQ(game_state(server.port(), g.id)["keys"], 3);
}

}  // namespace

namespace {

constexpr uint16_t ESC = 0x011B;

// A seat joined from the terminal in tmux, the game waiting at the other
// seat's quit question: its Y goes to the server, which refuses it as out
// of turn; the program stays, and the game is as it was.
TEST_F(JoinedGame, YesAtAnotherSeatsQuitQuestionIsRefused) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the terminal and the text display come with the terminal's module";
#endif
    typist creator, first;
    const game_links g = game_at_the_first_of_two_seats(server.port(), creator, first);
    ASSERT_FALSE(g.id.empty());
    first.have = 5;
    first.type({ESC});
    ASSERT_TRUE(game_has_keys(server.port(), g.id, 6, "quit"));

    tmux_session terminal;
    const std::string site = "http://127.0.0.1:" + std::to_string(server.port());
    terminal.start(terminal.game_command({"--join=" + site + g.seats[1]}), 80, 26);
    ASSERT_TRUE(terminal.wait_for_game());
    ASSERT_TRUE(wait_for([&] { return terminal.capture().find("Seat 1 at the quit question") != std::string::npos; }))
        << terminal.capture();
    terminal.send_script("y");
    ASSERT_TRUE(wait_for([&] { return terminal.capture().find("It is ") != std::string::npos; }))
        << terminal.capture();
    EXPECT_EQ(terminal.capture().find("you leave this game"), std::string::npos) << terminal.capture();
    // The terminal made wider draws all again, the line under the picture too.
    terminal.resize(82, 27);
    ASSERT_TRUE(wait_for([&] {
        const std::vector<std::string> rows = lines_of(terminal.capture());
        return std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind(" == 1. day", 0) == 0; });
    })) << terminal.capture();
    EXPECT_NE(terminal.capture().find("It is "), std::string::npos) << terminal.capture();
    const json after = game_state(server.port(), g.id);
    EXPECT_EQ(after["keys"], 6);
    EXPECT_EQ(after["turn"]["whose"], "quit");
    EXPECT_EQ(after["state"], "playing");
    EXPECT_EQ(after["seats"][1]["here"], true);
    // The question's own seat answers it, and the terminal's seat plays on.
    first.type({0x316E});
    ASSERT_TRUE(game_has_keys(server.port(), g.id, 7, "seat"));
    ASSERT_TRUE(wait_for([&] { return terminal.capture().find("Seat 1's turn") != std::string::npos; }))
        << terminal.capture();
    EXPECT_EQ(keys_of(server_recording(server.port(), g.id)),
              (std::vector<uint16_t>{ENTER, SPACE, DOWN, SPACE, ENTER, ESC, 0x316E}));
}

// The seconds a line counts down to the next try, or -1 for a line that
// counts none.
int countdown_of(const std::string& line) {
    const std::string mark = "connecting again in ";
    const size_t at = line.find(mark);
    if (at == std::string::npos) return -1;
    return std::atoi(line.c_str() + at + mark.size());
}

// The server killed under a seat in the terminal and a watcher as text:
// while away, the line under the terminal's picture counts each second
// down to the next try, the pause growing at each; the text display says
// the whole line at each loss, then only every fifth second and the last.
TEST_F(JoinedGame, TheCountdownToConnectingAgain) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the terminal and the text display come with the terminal's module";
#endif
    const game_links g = new_game(server.port(), 1, 1);
    const std::string site = "http://127.0.0.1:" + std::to_string(server.port());
    joined_client watcher;
    ASSERT_TRUE(watcher.proc.start({KAVOTIA_BIN, "--display=text", "--join=" + site + g.watch}, watcher.dir,
                                   watcher.dir + "/out", watcher.dir + "/err"));
    tmux_session terminal;
    terminal.start(terminal.game_command({"--join=" + site + g.seats[0]}), 80, 26);
    ASSERT_TRUE(terminal.wait_for_game());
    ASSERT_TRUE(wait_for([&] { return game_state(server.port(), g.id)["watchers"] == 1; }));
    ASSERT_TRUE(wait_for([&] { return terminal.capture().find("here: ") != std::string::npos; }))
        << terminal.capture();
    server.kill_hard();

    // The counts the terminal's line showed, each as it changed, until the
    // pause of 8 s began.
    std::vector<int> shown;
    const bool reached = wait_for(
        [&] {
            int now = -1;
            for (const std::string& line : lines_of(terminal.capture()))
                if (countdown_of(line) >= 0) now = countdown_of(line);
            if (now >= 0 && (shown.empty() || shown.back() != now)) shown.push_back(now);
            return now == 8;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(reached) << testing::PrintToString(shown) << "\n" << terminal.capture();
    const std::vector<int> four_down = {4, 3, 2, 1, 8};
    EXPECT_NE(std::search(shown.begin(), shown.end(), four_down.begin(), four_down.end()), shown.end())
        << testing::PrintToString(shown);
    EXPECT_NE(terminal.capture().find("the connection is lost ("), std::string::npos) << terminal.capture();

    // The text display's lines, until the pause of 16 s began.
    auto counted = [&] {
        std::vector<std::pair<bool, int>> said;  // (the whole line, the seconds)
        for (const std::string& line : lines_of(watcher.file("out")))
            if (countdown_of(line) >= 0) said.emplace_back(line.find("the connection is lost (") == 0, countdown_of(line));
        return said;
    };
    ASSERT_TRUE(wait_for([&] { return !counted().empty() && counted().back().second == 16; }, std::chrono::seconds(30)))
        << watcher.file("out");
    const std::vector<std::pair<bool, int>> want = {{true, 1},  {true, 2}, {false, 1}, {true, 4}, {false, 1},
                                                    {true, 8},  {false, 5}, {false, 1}, {true, 16}};
    EXPECT_EQ(counted(), want) << watcher.file("out");
    watcher.proc.signal(SIGTERM);
    watcher.wait();
}

}  // namespace
