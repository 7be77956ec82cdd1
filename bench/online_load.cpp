// The load on kavotia-server: hundreds of games at once on 127.0.0.1, each
// with its creator, two seats and watchers, every game a whole campaign
// (the set-up, a rest at every turn, every "PRESS ANY KEY", taken at once:
// --anyone-wait=0), at one key a
// second each (or as fast as the server takes them). Checks that every
// page of a game got every key once and in order, the same as the game's
// recording; prints the server's accepted keys per second of its CPU, the
// time from a key sent to the last page of its game receiving it (p50,
// p99), and the server's memory per game and per connection.
//
// With --walk=N each game is a long one in place of a campaign: the set-up,
// then the first seat walks its menu (Down, Up, ...) until the game's log
// holds N keys; the server's CPU per key is told by the log's length. With
// --relay-only the server only relays the keys (neither judged nor played:
// its --relay-only, the baseline of what a key costs it without the game),
// and with --baseline the same load is run again so, after the first, and
// the first's keys a second a core told as a share of the baseline's.
//
//   online_load SERVER DATA_DIR [--games=N] [--watchers=N] [--days=N] [--rate=KEYS_PER_SECOND]
//               [--walk=N] [--relay-only] [--baseline]
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/recording.h"
#include "app/run.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

namespace {

constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, RIGHT = 0x4D00, DOWN = 0x5000, UP = 0x4800, KEY_X = 0x2D78;

struct game_run;

// One page of a game, on its own WebSocket. The asynchronous handlers keep a reference to it, so
// it lives behind a unique_ptr and must neither move nor go away while the io_context can still
// run them.
struct page_conn {
    explicit page_conn(asio::io_context& io) : ws(io) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    game_run* game = nullptr;
    std::string token;  // empty: a watcher
    bool is_admin = false;
    // The keys received so far, and so also the index that the next "keys" message must start
    // from.
    size_t keys = 0;
    // A running hash that depends on the order of the keys, so that pages can be compared without
    // each keeping its whole list.
    uint64_t hash = 0;
    std::vector<uint16_t> all_keys;  // the creator's page keeps them
    // The front message is the one being written. It stays queued until its write completes,
    // because async_write only refers to its bytes.
    std::deque<std::shared_ptr<const std::string>> out;
    // A WebSocket stream takes one write at a time; while this is set, send() only queues.
    bool writing = false;
    bool welcomed = false;
};

// One game and the typist that plays it. At most one key is under way at a time: the next is
// scheduled once every page has received the last, or once the server has refused it.
struct game_run {
    explicit game_run(asio::io_context& io) : timer(io) {}
    std::string id;
    std::vector<std::unique_ptr<page_conn>> pages;  // [0] the creator, [1] [2] the seats, then watchers
    asio::steady_timer timer;
    std::string whose = "creator";
    // Counted from 0 among the seats, so its page is pages[1 + seat]; -1 when the turn belongs to
    // no seat.
    int seat = -1;
    // The key count the current turn or plan belongs to. Once the plan has run out, a value below
    // log means that no newer turn has been told.
    size_t turn_at = 0;
    std::vector<uint16_t> plan;
    size_t plan_next = 0;
    size_t log = 1;  // keys the game holds (the server's Enter)
    // While set, the key at index pending_at is out, and pending_received counts the pages that
    // have it.
    bool pending = false;
    size_t pending_at = 0;
    int pending_received = 0;
    clock_type::time_point sent;
    bool over = false;
    int welcomed = 0;
    int waits = 0;
    // The game is parked with no timer running; only the next "turn" message sets it going again.
    bool waiting_turn = false;
    // The last 30 events of the game, printed at the end when ONLINE_LOAD_TRACE is set.
    std::deque<std::string> trace;
    void note(const std::string& what) {
        trace.push_back(what);
        if (trace.size() > 30) trace.pop_front();
    }
};

// The server's CPU when the games' logs had come to a length (at
// saturation every game's log grows at about the same pace).
struct checkpoint {
    size_t log = 0;
    size_t accepted = 0;
    double cpu = 0;
};

struct load {
    asio::io_context io;
    int port = 0;
    double rate = 1;
    size_t walk = 0;  // the log's length a long game walks to; 0: whole campaigns
    bool relay_only = false;
    pid_t server = 0;
    std::vector<checkpoint> checkpoints;
    size_t next_checkpoint = 0;
    std::vector<std::unique_ptr<game_run>> games;
    std::vector<double> latencies_ms;
    size_t errors = 0, accepted = 0, refused = 0, finished = 0, closed = 0;
    std::map<std::string, int> refused_why;
    clock_type::time_point start;
    std::vector<double> finish_times;
    // A fixed seed: each run draws the same sequence of start delays, though which game gets which
    // depends on the order of the welcomes.
    std::mt19937 random{7};
};

// Set at the start of main, before anything that reads it; the handlers reach the totals and the
// pace through it.
load* L = nullptr;

// Queues a message and starts the writer if it is idle. The writer then calls itself from its
// completion handler until the queue is empty, which keeps the messages in order.
void send(page_conn& p, const json& message) {
    p.out.push_back(std::make_shared<const std::string>(message.dump()));
    if (p.writing) return;
    struct writer {
        static void go(page_conn& p) {
            p.writing = true;
            p.ws.async_write(asio::buffer(*p.out.front()), [&p](beast::error_code ec, size_t) {
                p.writing = false;
                if (ec) return;
                p.out.pop_front();
                if (!p.out.empty()) go(p);
            });
        }
    };
    writer::go(p);
}

void schedule(game_run& g, std::chrono::microseconds after);
double cpu_seconds(pid_t pid);

void game_over(game_run& g) {
    g.over = true;
    ++L->finished;
    L->finish_times.push_back(std::chrono::duration<double>(clock_type::now() - L->start).count());
}

void send_key(game_run& g, page_conn& by, uint16_t key) {
    g.pending = true;
    g.pending_at = g.log;
    g.pending_received = 0;
    g.sent = clock_type::now();
    send(by, {{"t", "key"}, {"at", g.log}, {"key", key}});
}

// The next key of the game, as a person at that seat would type it.
void next_key(game_run& g) {
    if (g.over) return;
    if (L->walk > 0) {
        // A long game: once set up, its first seat walks its menu (or, only
        // relayed, the creator's page sends the same keys from the start).
        if (g.log >= L->walk) return game_over(g);
        if (L->relay_only || (g.whose == "seat" && g.turn_at <= g.log)) {
            page_conn& by = L->relay_only ? *g.pages[0] : *g.pages.at(1 + g.seat);
            return send_key(g, by, g.log % 2 == 0 ? DOWN : UP);
        }
    }
    if (g.plan_next >= g.plan.size()) {
        // A turn brings a plan; the one after the last key may still be on
        // its way. After a seat's turn one always comes; after "PRESS ANY
        // KEY" another may follow untold (the vote's two).
        if (g.turn_at < g.log && g.whose != "anyone") {
            g.waiting_turn = true;
            return;
        }
        if (g.turn_at < g.log && g.waits < 25) {
            ++g.waits;
            return schedule(g, std::chrono::microseconds(2000));
        }
        g.waits = 0;
        if (g.whose == "seat")
            g.plan = {RIGHT, DOWN, ENTER};
        else if (g.whose == "anyone")
            g.plan = {KEY_X};
        else if (g.whose == "creator")
            g.plan = {SPACE, DOWN, SPACE, ENTER};
        else
            return;
        g.plan_next = 0;
        g.turn_at = g.log;
    }
    page_conn& by = g.whose == "seat" ? *g.pages.at(1 + g.seat) : *g.pages[0];
    const uint16_t key = g.plan[g.plan_next++];
    send_key(g, by, key);
    g.note("sent " + std::to_string(key) + " at " + std::to_string(g.log) + " by " + g.whose);
}

// Each game has one timer. Setting it again cancels a wait still pending, whose handler then gets
// an error and types nothing.
void schedule(game_run& g, std::chrono::microseconds after) {
    g.timer.expires_after(after);
    g.timer.async_wait([&g](beast::error_code ec) {
        if (!ec) next_key(g);
    });
}

// The pause between keys: at 4 keys a second, 250000 microseconds.
std::chrono::microseconds pace() {
    if (L->rate <= 0) return std::chrono::microseconds(0);
    return std::chrono::microseconds(static_cast<long>(1e6 / L->rate));
}

void on_message(page_conn& p, const json& m) {
    game_run& g = *p.game;
    const std::string t = m.value("t", "");
    if (t == "welcome") {
        p.welcomed = true;
        if (p.is_admin) {
            g.whose = m["turn"]["whose"];
            g.turn_at = m["turn"]["at"];
        }
        for (const auto& k : m["keys"]) {
            ++p.keys;
            p.hash = p.hash * 1000003u + k.get<uint16_t>();
            if (p.is_admin) p.all_keys.push_back(k.get<uint16_t>());
        }
        if (++g.welcomed == static_cast<int>(g.pages.size())) {
            // Games start spread over one pace, not all at once.
            const long spread = std::max<long>(1, pace().count());
            schedule(g, std::chrono::microseconds(std::uniform_int_distribution<long>(0, spread)(L->random)));
        }
    } else if (t == "keys") {
        const size_t from = m["from"];
        if (from != p.keys) ++L->errors;
        for (const auto& k : m["keys"]) {
            ++p.keys;
            p.hash = p.hash * 1000003u + k.get<uint16_t>();
            if (p.is_admin) p.all_keys.push_back(k.get<uint16_t>());
        }
        if (g.pending && p.keys > g.pending_at) {
            if (++g.pending_received == static_cast<int>(g.pages.size())) {
                g.pending = false;
                g.log = g.pending_at + 1;
                ++L->accepted;
                if (L->next_checkpoint < L->checkpoints.size() &&
                    L->accepted >= L->checkpoints[L->next_checkpoint].accepted)
                    L->checkpoints[L->next_checkpoint++].cpu = cpu_seconds(L->server);
                L->latencies_ms.push_back(
                    std::chrono::duration<double, std::milli>(clock_type::now() - g.sent).count());
                schedule(g, pace());
            }
        }
    } else if (t == "turn" && p.is_admin) {
        g.note("turn " + m.dump());
        g.whose = m["whose"];
        g.seat = m["seat"].is_number() ? m["seat"].get<int>() : -1;
        g.turn_at = m["at"];
        g.plan.clear();
        g.plan_next = 0;
        if (g.whose == "over") {
            game_over(g);
        } else if (g.waiting_turn) {
            g.waiting_turn = false;
            next_key(g);
        }
    } else if (t == "refused") {
        g.note("refused " + m.dump());
        ++L->refused;
        ++L->refused_why[m.value("why", "")];
        g.pending = false;
        schedule(g, pace());
    } else if (t == "bye") {
        ++L->closed;
    }
}

// Keeps one read going for each page. A message is handled before the next is read, which keeps
// them in order; an error ends the page's reading.
void read_next(page_conn& p) {
    p.ws.async_read(p.buffer, [&p](beast::error_code ec, size_t) {
        if (ec) return;
        const json m = json::parse(beast::buffers_to_string(p.buffer.data()), nullptr, false);
        // async_read appends to the buffer, so the message must be removed before the next read.
        p.buffer.consume(p.buffer.size());
        on_message(p, m);
        read_next(p);
    });
}

// A blocking request on a connection and io_context of its own. The pages' handlers do not run
// meanwhile, so it is used only before and after the play.
http::response<http::string_body> http_call(const std::string& method, const std::string& target,
                                            const std::string& body = "") {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(L->port)));
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, "127.0.0.1");
    req.body() = body;
    req.prepare_payload();
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Room for a body of 64 MiB, as a recording grows with the campaign.
    parser.body_limit(1 << 26);
    http::read(stream, buffer, parser);
    return parser.release();
}

// Reads a figure such as "VmRSS:   1234 kB": stol skips the blanks and stops at the unit. Gives -1
// when the field cannot be found.
long status_kb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field) + 1));
    return -1;
}

double cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program's name, in parentheses, may itself hold blanks or parentheses, so counting
    // starts after the last one, at field 3. Fields 14 and 15 are the user and system time in
    // clock ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Sorts its own copy. Of 200 values, 0.5 picks index 100, and 1.0 would give 200 and is held to
// 199, the largest. An empty list gives 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct load_options {
    std::string server, data;
    int games = 200, watchers = 2, days = 10;
    double rate = 1;
    size_t walk = 0;
    bool relay_only = false;
};

// What a run of the load measured: false when it failed.
struct load_figures {
    bool ok = false;
    double keys_per_core = 0;
};

load_figures run_load(const load_options& o) {
    load_figures figures;
    const int games = o.games, watchers = o.watchers, days = o.days;
    load state;
    L = &state;
    state.rate = o.rate;
    state.walk = o.walk;
    state.relay_only = o.relay_only;
    // The logs' lengths the server's CPU per key is told at.
    if (o.walk > 0) {
        state.checkpoints.push_back({0, 0, 0});
        for (const size_t log : {100, 1000, 5000, 10000, 15000, 20000, 50000, 100000})
            if (log <= o.walk) state.checkpoints.push_back({log, static_cast<size_t>(games) * log, 0});
        if (state.checkpoints.back().log != o.walk)
            state.checkpoints.push_back({o.walk, static_cast<size_t>(games) * o.walk, 0});
        // The set-up's keys are in the logs too: each checkpoint once every
        // game's log came to its length.
        for (checkpoint& c : state.checkpoints)
            c.accepted = c.accepted >= static_cast<size_t>(games) * 5 ? c.accepted - static_cast<size_t>(games) * 5 : 0;
        state.next_checkpoint = 1;
    }

    char dir_template[] = "/tmp/kavotia-online-load.XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string out = dir + "/out";
    const pid_t server = fork();
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never left behind
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        const std::string state_arg = "--state=" + dir + "/state", data_arg = "--data=" + o.data;
        const std::string max_keys = "--max-keys=" + std::to_string(std::max<size_t>(20000, o.walk));
        execl(o.server.c_str(), o.server.c_str(), "--port=0", state_arg.c_str(), data_arg.c_str(),
              "--games-per-hour=1000000", "--live-games=1000000", "--connections-per-address=1000000",
              "--keys-per-second=10000", "--send-queue=100000000", "--anyone-wait=0", max_keys.c_str(),
              o.relay_only ? "--relay-only" : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
        _exit(127);
    }
    state.server = server;
    for (int tries = 0; tries < 500 && state.port == 0; ++tries) {
        usleep(10000);
        std::ifstream in(out);
        std::string line;
        if (std::getline(in, line) && line.find("127.0.0.1:") != std::string::npos)
            state.port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    }
    if (state.port == 0) {
        std::fprintf(stderr, "online_load: the server did not start\n");
        kill(server, SIGKILL);
        return figures;
    }
    const long rss_start = status_kb(server, "VmRSS:");
    for (int i = 0; i < games; ++i) {
        const auto res = http_call("POST", "/api/games", json({{"persons", 2}, {"days", days}, {"wait", 0}}).dump());
        const json made = json::parse(res.body(), nullptr, false);
        if (res.result_int() != 201) {
            std::fprintf(stderr, "online_load: a game was not made: %s\n", res.body().c_str());
            kill(server, SIGKILL);
            return figures;
        }
        auto g = std::make_unique<game_run>(state.io);
        g->id = made["game"];
        auto token = [](const std::string& link) { return link.substr(link.find("seat=") + 5); };
        std::vector<std::string> tokens{token(made["admin"]), token(made["seats"][0]), token(made["seats"][1])};
        for (int w = 0; w < watchers; ++w) tokens.emplace_back();
        for (size_t k = 0; k < tokens.size(); ++k) {
            auto p = std::make_unique<page_conn>(state.io);
            p->game = g.get();
            p->token = tokens[k];
            p->is_admin = k == 0;
            g->pages.push_back(std::move(p));
        }
        state.games.push_back(std::move(g));
    }
    const long rss_games = status_kb(server, "VmRSS:");
    // Every page connected and greeted before any key.
    size_t connections = 0;
    for (auto& g : state.games)
        for (auto& p : g->pages) {
            beast::get_lowest_layer(p->ws).connect(
                tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(state.port)));
            p->ws.handshake("127.0.0.1", "/ws");
            ++connections;
        }
    usleep(200000);
    const long rss_connected = status_kb(server, "VmRSS:");
    const double cpu_before = cpu_seconds(server);
    const auto start = clock_type::now();
    state.start = start;
    for (auto& g : state.games)
        for (auto& p : g->pages) {
            send(*p, {{"t", "hello"},
                      {"build", kavotia_build_id()},
                      {"game", g->id},
                      {"token", p->token.empty() ? json(nullptr) : json(p->token)},
                      {"have", 0}});
            read_next(*p);
        }
    while (state.finished < state.games.size() && state.io.run_one_for(std::chrono::seconds(30)) > 0) {
        if (clock_type::now() - start > std::chrono::minutes(20)) break;
    }
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    const double cpu = cpu_seconds(server) - cpu_before;
    // The last game's last key may still be on its way to its other pages
    // when its creator hears that the game is over.
    state.io.run_for(std::chrono::milliseconds(500));
    const long rss_end = status_kb(server, "VmRSS:");
    // Every page of a game holds the same keys, which are the recording's.
    size_t mismatched = 0;
    for (auto& g : state.games) {
        for (size_t k = 0; k < g->pages.size(); ++k) {
            const page_conn& p = *g->pages[k];
            if (p.keys == g->pages[0]->keys && p.hash == g->pages[0]->hash) continue;
            ++mismatched;
            std::fprintf(stderr, "online_load: game %s: page %zu holds %zu keys, the creator's %zu\n", g->id.c_str(), k,
                         p.keys, g->pages[0]->keys);
        }
        const auto rec = http_call("GET", "/api/games/" + g->id + "/recording");
        app::recording parsed;
        std::string why;
        const bool read = app::parse_recording(rec.body(), parsed, why);
        if (!read || parsed.keys != g->pages[0]->all_keys ||
            (o.walk == 0 && parsed.end != app::recording_end::finished)) {
            ++mismatched;
            std::fprintf(stderr, "online_load: game %s: its recording (%s) holds %zu keys, the creator %zu%s\n",
                         g->id.c_str(), read ? "read" : why.c_str(), parsed.keys.size(), g->pages[0]->all_keys.size(),
                         parsed.end == app::recording_end::finished ? "" : ", and it has not ended");
        }
    }
    kill(server, SIGTERM);
    int status = 0;
    waitpid(server, &status, 0);
    const std::string kind =
        o.walk > 0 ? "long games of " + std::to_string(o.walk) + " keys" : std::to_string(days) + "-day campaigns";
    std::printf("online load: %d %s, 2 seats and %d watchers each (%zu connections), %s%s\n", games, kind.c_str(),
                watchers, connections,
                state.rate > 0 ? (std::to_string(state.rate) + " key/s a game").c_str() : "as fast as taken",
                o.relay_only ? "; keys only relayed (the baseline)" : "");
    std::printf("  games finished %zu of %d in %.1f s; keys accepted %zu, refused %zu; pages closed %zu\n",
                state.finished, games, seconds, state.accepted, state.refused, state.closed);
    if (getenv("ONLINE_LOAD_TRACE"))
        for (auto& g : state.games)
            if (!g->over || g->trace.size() > 0) {
                std::printf("game %s over %d:\n", g->id.c_str(), g->over);
                for (auto& line : g->trace) std::printf("   %s\n", line.c_str());
            }
    std::printf("  a campaign took %.1f s at first, %.1f s at the median, %.1f s at last\n",
                percentile(state.finish_times, 0), percentile(state.finish_times, 0.5),
                percentile(state.finish_times, 1.0));
    for (const auto& [why, n] : state.refused_why) std::printf("  refused as %s: %d\n", why.c_str(), n);
    std::printf("  keys out of order or lost: %zu; pages or recordings that differ: %zu\n", state.errors, mismatched);
    std::printf("  server CPU %.2f s (%.0f%% of one core): %.0f accepted keys/s per core\n", cpu, 100 * cpu / seconds,
                cpu > 0 ? static_cast<double>(state.accepted) / cpu : 0.0);
    const double p99 = percentile(state.latencies_ms, 0.99);
    std::printf("  key sent to the last page of its game: p50 %.2f ms, p99 %.2f ms%s, max %.2f ms\n",
                percentile(state.latencies_ms, 0.5), p99,
                state.rate > 0 ? (p99 < 50 ? " (target under 50 ms: met)" : " (target under 50 ms: MISSED)") : "",
                percentile(state.latencies_ms, 1.0));
    std::printf("  server memory: %ld KB at start, %.1f KB per game, %.1f KB per connection, %ld KB at the end\n",
                rss_start, static_cast<double>(rss_games - rss_start) / games,
                static_cast<double>(rss_connected - rss_games) / static_cast<double>(connections), rss_end);
    for (size_t k = 1; k < state.next_checkpoint; ++k) {
        const checkpoint &from = state.checkpoints[k - 1], &to = state.checkpoints[k];
        const double keys = static_cast<double>(to.accepted - from.accepted);
        if (keys <= 0) continue;
        const double cpu_from = k == 1 ? cpu_before : from.cpu;
        std::printf("  logs of %zu to %zu keys: %.1f us of the server's CPU a key (%.0f keys/s a core)\n", from.log,
                    to.log, 1e6 * (to.cpu - cpu_from) / keys, keys / std::max(1e-9, to.cpu - cpu_from));
    }
    std::string cleanup = "rm -rf '" + dir + "'";
    if (std::system(cleanup.c_str()) != 0) return figures;
    figures.ok = state.errors == 0 && mismatched == 0 && state.finished == static_cast<size_t>(games);
    figures.keys_per_core = cpu > 0 ? static_cast<double>(state.accepted) / cpu : 0.0;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: online_load SERVER DATA_DIR [--games=N] [--watchers=N] [--days=N] [--rate=R] [--walk=N]"
                     " [--relay-only] [--baseline]\n");
        return 2;
    }
    load_options o;
    o.server = argv[1];
    o.data = argv[2];
    bool baseline = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) { return a.rfind(name, 0) == 0 ? a.substr(std::strlen(name)) : ""; };
        if (!value("--games=").empty()) o.games = std::stoi(value("--games="));
        if (!value("--watchers=").empty()) o.watchers = std::stoi(value("--watchers="));
        if (!value("--days=").empty()) o.days = std::stoi(value("--days="));
        if (!value("--rate=").empty()) o.rate = std::stod(value("--rate="));
        if (!value("--walk=").empty()) o.walk = std::stoul(value("--walk="));
        if (a == "--relay-only") o.relay_only = true;
        if (a == "--baseline") baseline = true;
    }
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    const load_figures judged = run_load(o);
    bool ok = judged.ok;
    if (baseline) {
        load_options relayed = o;
        relayed.relay_only = true;
        const load_figures base = run_load(relayed);
        ok = ok && base.ok;
        const double share = base.keys_per_core > 0 ? judged.keys_per_core / base.keys_per_core : 0;
        std::printf(
            "online load: judged and played, %.0f keys/s a core; only relayed, %.0f: %.0f%% of the baseline"
            " (target at least 70%%: %s)\n",
            judged.keys_per_core, base.keys_per_core, 100 * share, share >= 0.7 ? "met" : "MISSED");
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    const double client_cpu = static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
                              static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
    std::printf("  (the load's own CPU: %.2f s)\n", client_cpu);
    return ok ? 0 : 1;
}
