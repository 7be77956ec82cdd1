// A game joined online: the connection to the server and its messages
// (docs/online.md), and the host that plays the keys the server relays.
#include "app/join.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <nlohmann/json.hpp>

#include "app/catch_up_host.h"
#include "app/door.h"
#include "app/outputs.h"
#include "app/recording.h"
#include "campaign/campaign.h"
#include "host/network.h"
#include "pc/clock.h"
#include "pc/whole_file.h"

namespace app {

namespace {

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

constexpr int RETRY_MOST_S = 16;  // the longest pause before connecting again, as on the page
constexpr int OUT_OF_STEP_MOST = 2;

// A member of a message, or null where it has none: a message of a server
// of another version may lack any of them.
const json& member(const json& m, const char* key) {
    static const json none;
    if (!m.is_object()) return none;
    const auto found = m.find(key);
    return found == m.end() ? none : *found;
}

// A member that is text, or otherwise.
std::string text_of(const json& m, const char* key, const std::string& otherwise) {
    const json& v = member(m, key);
    return v.is_string() ? v.get<std::string>() : otherwise;
}

bool all_hex(const std::string& text, size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

bool read_join_link(const std::string& text, join_link& link, std::string& error) {
    error = "not a link of a game online: " + text;
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos) return false;
    const std::string name = text.substr(0, scheme);
    if (name != "http" && name != "https") return false;
    const size_t hash = text.find('#');
    if (hash == std::string::npos) return false;
    std::string page = text.substr(0, hash);
    page = page.substr(0, page.find('?'));
    const size_t host_end = page.find('/', scheme + 3);
    if (host_end == scheme + 3) return false;
    if (host_end == std::string::npos)
        link.site = page + "/";
    else
        link.site = page.substr(0, page.rfind('/') + 1);
    link.game.clear();
    link.token.clear();
    const std::string fragment = text.substr(hash + 1);
    for (size_t start = 0; start <= fragment.size();) {
        size_t end = fragment.find('&', start);
        if (end == std::string::npos) end = fragment.size();
        const std::string part = fragment.substr(start, end - start);
        if (part.rfind("g=", 0) == 0) link.game = part.substr(2);
        if (part.rfind("seat=", 0) == 0) link.token = part.substr(5);
        start = end + 1;
    }
    if (!all_hex(link.game, 16) || (!link.token.empty() && !all_hex(link.token, 32))) return false;
    error.clear();
    return true;
}

std::string socket_address(const join_link& link) {
    const bool tls = link.site.rfind("https://", 0) == 0;
    return (tls ? "wss" : "ws") + link.site.substr(link.site.find("://")) + "ws";
}

std::string site_address(const join_link& link, const std::string& path) {
    return link.site + (path.rfind('/', 0) == 0 ? path.substr(1) : path);
}

namespace {

struct key_sent {
    uint64_t at;
    uint16_t key;
};

// The game online as this program holds it, across its connections and
// its runs (one, unless it went out of step).
struct joined_game {
    const network_module* net = nullptr;
    join_link link;
    bool shown = false;  // a window or a terminal: the person's own keys come from the display
    bool text_display = false;  // each line is read: the countdown says only a few

    network_socket* socket = nullptr;
    bool welcomed = false;
    int retry_s = 1;
    clock_type::time_point retry_at{};
    std::string lost_why;  // why the connection was lost, while away
    int countdown_said = 0;  // the seconds to the next try last said, 0 for none yet

    std::string role;  // admin, seat or watch
    int seat = -1;
    std::vector<uint16_t> log;  // the game's keys from the server, in order
    std::deque<key_sent> flight;  // this seat's keys sent and not yet answered
    std::map<uint64_t, uint32_t> sums;  // position: the text screen's CRC the server gave
    uint64_t summed = UINT64_MAX;  // the position last checked
    int out_of_step = 0;
    bool start_over = false;  // the log comes again from the start: the run plays it anew
    int end_status = GO_ON;   // the run ends with it

    // What the game is started with.
    bool have_header = false;
    uint32_t seed = 0;
    std::vector<std::string> args;
    std::string roster_path, roster_name, roster;

    // This seat's keys of --keys and --keys-file, sent one at a time
    // headless.
    std::vector<uint16_t> script;
    size_t script_next = 0;

    bool said_watching = false;
    std::string turn_said, here_said;  // whose turn it is and who is here, in words
    // The seat's token taken once the creator's set-up is over (--seat).
    std::string then_token;
    int then_seat = 0;
    size_t handed = 0;        // the log's keys handed to the game
    size_t silent_until = 0;  // the keys before this position are played with nothing shown
};

joined_game joined;

// What the network module's thread tells: something came. The display's
// host, while there is one, is woken too.
std::mutex news_lock;
std::condition_variable news;
bool news_came = false;
host::Host* display_to_wake = nullptr;

// The display a run of the game shows, while there is one.
host::Host* display = nullptr;
// What is said as this program leaves the game, once the display is closed.
std::vector<std::string> parting_words;

// A line of the game online: on the display (the window's title, the line
// under the terminal's picture, a line of the text display), headless on
// standard error.
void say(const std::string& line) {
    if (display != nullptr && joined.shown)
        display->show_notice(line.c_str());
    else
        std::fprintf(stderr, "kavotia: %s\n", escaped(line).c_str());
}

// Said as the program leaves the game: on the display, and on standard
// error once it is closed.
void say_last(const std::string& line) {
    if (display != nullptr && joined.shown) {
        display->show_notice(line.c_str());
        parting_words.push_back(line);
    } else {
        say(line);
    }
}

// From the network module's thread: something came.
void wake_joined(void*) {
    {
        std::lock_guard<std::mutex> hold(news_lock);
        news_came = true;
        if (display_to_wake != nullptr) display_to_wake->wake();
    }
    news.notify_all();
}

// Waits until something comes, or until the given time.
void wait_for_news(clock_type::time_point until) {
    std::unique_lock<std::mutex> hold(news_lock);
    news.wait_until(hold, until, [] { return news_came; });
    news_came = false;
}

void send(const json& message) {
    if (joined.socket == nullptr) return;
    const std::string text = message.dump();
    joined.net->socket_send(joined.socket, text.data(), text.size());
}

void connect() {
    char error[256] = "";
    joined.welcomed = false;
    joined.socket = joined.net->socket_open(socket_address(joined.link).c_str(), wake_joined, nullptr, error, sizeof error);
    if (joined.socket == nullptr) {
        say(std::string("--join: ") + error);
        joined.end_status = 2;
    }
}

void disconnect() {
    if (joined.socket != nullptr) joined.net->socket_close(joined.socket);
    joined.socket = nullptr;
    joined.welcomed = false;
    // Keys in flight got no answer: those that counted come back with the log.
    joined.flight.clear();
}

// The seconds until the next try to connect, counted up: 0 once it is time.
int seconds_to_retry() {
    const auto left = std::chrono::ceil<std::chrono::seconds>(joined.retry_at - clock_type::now()).count();
    return static_cast<int>(std::max<int64_t>(0, left));
}

// While away, the seconds until it connects again: the window's title and
// the line under the terminal's picture count them down each second; the
// text display and standard error, whose every line is read, say the
// whole line once, then the count at every fifth second and at the last.
void count_down() {
    if (joined.socket != nullptr || joined.end_status != GO_ON) return;
    const int left = seconds_to_retry();
    if (left == 0 || left == joined.countdown_said) return;
    const bool each_second = joined.shown && !joined.text_display;
    const bool first = joined.countdown_said == 0;
    if (!first && !each_second && left % 5 != 0 && left != 1) return;
    joined.countdown_said = left;
    const std::string count = "connecting again in " + std::to_string(left) + " s";
    say(first || each_second ? "the connection is lost (" + joined.lost_why + "): " + count : count);
}

// The connection is lost: connected again after a pause that grows.
void lost(const std::string& why) {
    disconnect();
    joined.lost_why = why;
    joined.countdown_said = 0;
    joined.retry_at = clock_type::now() + std::chrono::seconds(joined.retry_s);
    joined.retry_s = std::min(joined.retry_s * 2, RETRY_MOST_S);
    count_down();
}

// Closes the connection and connects again at once, with the keys held.
void reconnect() {
    disconnect();
    joined.retry_s = 1;
    connect();
}

// The log played again from the start, as the server gives it.
void play_again() {
    joined.log.clear();
    joined.sums.clear();
    joined.summed = UINT64_MAX;
    joined.start_over = true;
}

bool take_header(const json& h) {
    if (!h.is_object() || !member(h, "seed").is_number_unsigned() || !member(h, "args").is_array() || !member(h, "roster").is_string() ||
        !member(h, "roster_name").is_string())
        return false;
    const uint64_t seed = member(h, "seed").get<uint64_t>();
    if (seed > 0xFFFFFFFFu) return false;
    std::vector<std::string> args;
    for (const json& a : member(h, "args")) {
        // Only the game's own options, never one of the host's.
        if (!a.is_string()) return false;
        const std::string arg = a.get<std::string>();
        if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-' || arg.find_first_of("\r\n") != std::string::npos)
            return false;
        args.push_back(arg);
    }
    const std::string name = member(h, "roster_name").get<std::string>();
    if (name.empty() || name.find('/') != std::string::npos || name == "kavotia.cg2") return false;
    joined.seed = static_cast<uint32_t>(seed);
    joined.args = args;
    joined.roster_path = member(h, "roster").get<std::string>();
    joined.roster_name = name;
    joined.have_header = true;
    return true;
}

// Whose turn it is, in words.
std::string turn_words(const json& m) {
    const std::string whose = member(m, "whose").is_string() ? member(m, "whose").get<std::string>() : "";
    const int seat = member(m, "seat").is_number_integer() ? member(m, "seat").get<int>() : -1;
    const std::string name = member(m, "name").is_string() ? member(m, "name").get<std::string>() : "";
    const bool mine = joined.role == "seat" && seat == joined.seat;
    if (whose == "creator") return joined.role == "admin" ? "Your set-up of the game" : "The creator sets the game up";
    if (whose == "seat") {
        if (mine) return "Your turn" + (name.empty() ? "" : ", " + name);
        return "Seat " + std::to_string(seat + 1) + "'s turn" + (name.empty() ? "" : ", " + name);
    }
    if (whose == "anyone") return joined.role == "watch" ? "A key of anyone's goes on" : "Anyone's key goes on";
    if (whose == "quit")
        return mine ? "Your quit question: Y leaves this program, the seat stays"
                    : "Seat " + std::to_string(seat + 1) + " at the quit question";
    if (whose == "over") return "The game is over";
    return "";
}

// Whose turn it is and who is here, as one line.
void say_the_state() {
    if (!joined.shown) return;
    say(joined.turn_said + (joined.turn_said.empty() || joined.here_said.empty() ? "" : "; ") + joined.here_said);
}

void take_turn(const json& m) {
    if (member(m, "at").is_number_unsigned() && member(m, "crc").is_number()) joined.sums[member(m, "at").get<uint64_t>()] = member(m, "crc").get<uint32_t>();
    joined.turn_said = turn_words(m);
    say_the_state();
}

// Who is here, in words.
void take_presence(const json& m) {
    if (!member(m, "seats").is_array()) return;
    std::string here;
    for (const json& s : member(m, "seats")) {
        if (!s.is_object() || member(s, "here") != true || !member(s, "seat").is_number_integer()) continue;
        const std::string name = member(s, "name").is_string() ? member(s, "name").get<std::string>() : "";
        here += (here.empty() ? "" : ", ") + std::string("seat ") + std::to_string(member(s, "seat").get<int>() + 1) +
                (name.empty() ? "" : " " + name);
    }
    if (member(m, "admin") == true) here += (here.empty() ? "" : ", ") + std::string("the creator");
    const int watchers = member(m, "watchers").is_number_integer() ? member(m, "watchers").get<int>() : 0;
    if (watchers > 0) here += (here.empty() ? "" : ", ") + std::to_string(watchers) + " watching";
    joined.here_said = "here: " + (here.empty() ? std::string("nobody") : here);
    say_the_state();
}

void take_keys_from(uint64_t from, const json& keys) {
    if (!keys.is_array()) return;
    if (from != joined.log.size()) {
        // Told of a key at another position than the next: out of step.
        reconnect();
        return;
    }
    for (const json& k : keys) {
        if (!k.is_number_unsigned()) continue;
        const uint16_t key = static_cast<uint16_t>(k.get<uint64_t>());
        const uint64_t at = joined.log.size();
        joined.log.push_back(key);
        // This seat's own key, come back.
        if (!joined.flight.empty() && joined.flight.front().at == at && joined.flight.front().key == key)
            joined.flight.pop_front();
    }
}

void welcome(const json& m) {
    joined.retry_s = 1;
    joined.role = text_of(m, "role", "watch");
    joined.seat = member(m, "seat").is_number_integer() ? member(m, "seat").get<int>() : -1;
    if (!joined.have_header && !take_header(member(m, "header"))) {
        say_last("--join: the server described the game in a way this kavotia does not know");
        joined.end_status = 1;
        return;
    }
    const uint64_t from = member(m, "from").is_number_unsigned() ? member(m, "from").get<uint64_t>() : 0;
    // The server plays the game to this program from its start again.
    if (from != joined.log.size()) play_again();
    joined.welcomed = true;
    take_keys_from(joined.log.size(), member(m, "keys"));
    if (member(m, "turn").is_object()) take_turn(member(m, "turn"));
}

void bye(const json& m) {
    const std::string why = text_of(m, "why", "");
    // The server stops or could not do what was asked: connect again later.
    if (why == "stopping" || why == "error") return;
    if (why == "build") {
        // The server plays the game of another build: joining again would
        // meet the same, and only another kavotia plays it.
        say_last(std::string("--join: this program is ") + kavotia_build_id() + ", not the server's build (" +
                 text_of(m, "text", "") + ")");
        joined.end_status = 1;
        return;
    }
    say_last("--join: " + text_of(m, "text", "the server ended the connection (" + why + ")"));
    joined.end_status = 1;
}

void handle(const json& m) {
    const std::string kind = text_of(m, "t", "");
    if (kind == "welcome")
        welcome(m);
    else if (kind == "keys")
        take_keys_from(member(m, "from").is_number_unsigned() ? member(m, "from").get<uint64_t>() : UINT64_MAX, member(m, "keys"));
    else if (kind == "refused") {
        const uint64_t at = member(m, "at").is_number_unsigned() ? member(m, "at").get<uint64_t>() : UINT64_MAX;
        if (text_of(m, "why", "") == "early") {
            // A key for anyone is taken once every page can have come to
            // this wait: the same key goes again in a moment, nothing said.
            const auto it = std::find_if(joined.flight.begin(), joined.flight.end(),
                                         [&](const key_sent& k) { return k.at == at; });
            if (it == joined.flight.end()) return;
            const uint16_t key = it->key;
            joined.flight.erase(it);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (joined.socket != nullptr && joined.log.size() == at && joined.flight.empty()) {
                send({{"t", "key"}, {"at", at}, {"key", key}});
                joined.flight.push_back({at, key});
            }
            return;
        }
        std::erase_if(joined.flight, [&](const key_sent& k) { return k.at == at; });
        say(member(m, "text").is_string() && !member(m, "text").get<std::string>().empty()
                ? member(m, "text").get<std::string>()
                : "the key was refused (" + text_of(m, "why", "") + ")");
    } else if (kind == "turn")
        take_turn(m);
    else if (kind == "bye")
        bye(m);
    else if (kind == "presence")
        take_presence(m);
    else if (kind == "chat" && member(m, "text").is_string())
        say(text_of(m, "from", "") + ": " + member(m, "text").get<std::string>());
    // Any other message, of a server newer than this program, says
    // nothing this program needs.
}

// Takes what the connection brought, and connects again when it is time.
void take_news() {
    if (joined.socket == nullptr && joined.end_status == GO_ON && clock_type::now() >= joined.retry_at) connect();
    count_down();
    // Once the run is to end (a bye, a certificate refused), what comes
    // after says nothing more.
    while (joined.socket != nullptr && joined.end_status == GO_ON) {
        const char* text = nullptr;
        size_t size = 0;
        const network_event event = joined.net->socket_next(joined.socket, &text, &size);
        if (event == NETWORK_NOTHING) return;
        if (event == NETWORK_OPEN) {
            send({{"t", "hello"},
                  {"build", kavotia_build_id()},
                  {"game", joined.link.game},
                  {"token", joined.link.token.empty() ? json(nullptr) : json(joined.link.token)},
                  {"have", joined.log.size()}});
        } else if (event == NETWORK_MESSAGE) {
            try {
                const json m = json::parse(std::string_view(text, size));
                if (m.is_object()) handle(m);
            } catch (const json::exception&) {
                // Not a message of this protocol: nothing to take from it.
            }
        } else if (event == NETWORK_UNTRUSTED) {
            // Connecting again would meet the same certificate.
            say_last("--join: " + std::string(text, size));
            disconnect();
            joined.end_status = 1;
            return;
        } else {
            lost(std::string(text, size));
            return;
        }
    }
}

// When the next pause ends: while away, the next second of the countdown
// (the last one ends at the next try); connected, a look now and then.
clock_type::time_point next_look() {
    if (joined.socket != nullptr) return clock_type::now() + std::chrono::seconds(5);
    const int left = seconds_to_retry();
    return left <= 1 ? joined.retry_at : joined.retry_at - std::chrono::seconds(left - 1);
}

// The ticks of the PC's clock from now until then, at least one.
uint32_t ticks_until(clock_type::time_point then) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(then - clock_type::now()).count();
    return static_cast<uint32_t>(std::max<int64_t>(1, ms * TICK_RATE_NUMERATOR / TICK_RATE_DENOMINATOR / 1000 + 1));
}

// The place among the candidates a person plays of the candidate whose
// turn it is.
int seat_of_current() {
    int seat = 0;
    for (int i = 0; i < campaign.current && i < campaign.candidate_count; ++i)
        if (campaign.candidates[i].is_human) ++seat;
    return seat;
}

// Whether the game, as it waits now, reads a key this program may type.
bool may_type() {
    if (joined.role == "admin") return campaign.reads == READS_CREATOR || campaign.reads == READS_ANYONE;
    if (joined.role != "seat") return false;
    if (campaign.reads == READS_ANYONE) return true;
    return (campaign.reads == READS_CANDIDATE || campaign.reads == READS_QUIT) && seat_of_current() == joined.seat;
}

// Whether the key would answer yes at this seat's quit question (at
// another's it goes to the server, which refuses it as out of turn).
bool leaves_the_game(uint16_t key) {
    if (campaign.reads != READS_QUIT || !may_type()) return false;
    door_seen seen;
    seen.waiting = true;
    seen.reads = door_reader::quit;
    seen.current = campaign.current;
    return door_judge(seen, key, 0).verdict == door_verdict::ends_game;
}

// This seat's key to the server, never to the game: it is played when it
// comes back.
void type(uint16_t key) {
    if (joined.role == "watch") {
        // A watcher's keys would all be refused: none is sent.
        if (!joined.said_watching) say("You are watching: your keys go nowhere");
        joined.said_watching = true;
        return;
    }
    if (joined.socket == nullptr || !joined.welcomed) {
        say("not connected: the key was not sent");
        return;
    }
    if (leaves_the_game(key)) {
        // Online the quit question's yes is never sent: this program is
        // left, and the seat waits at the question.
        say_last("you leave this game here; your seat stays at the quit question, and the same --join goes on with it");
        joined.end_status = 1;
        return;
    }
    const uint64_t at = joined.log.size() + joined.flight.size();
    send({{"t", "key"}, {"at", at}, {"key", key}});
    joined.flight.push_back({at, key});
}

// The run's end, where the connection or this program says it ends.
void end_if_told() {
    if (joined.end_status != GO_ON) throw host::run_end{joined.end_status};
    if (joined.start_over) throw host::run_end{1};
}

// The host of a joined game: the keys the server relays go to the game;
// the person's own presses go to the server. The keys it lacked as it
// joined go through the catch-up host, nothing shown.
class join_host final : public host::Host {
public:
    explicit join_host(std::unique_ptr<host::Host> real) : inner_(std::move(real)) {
        display = &inner_;
        std::lock_guard<std::mutex> hold(news_lock);
        display_to_wake = &inner_;
    }
    ~join_host() override {
        display = nullptr;
        std::lock_guard<std::mutex> hold(news_lock);
        display_to_wake = nullptr;
    }
    join_host(const join_host&) = delete;
    join_host& operator=(const join_host&) = delete;
    catch_up_host& quiet() { return inner_; }

    void present(const uint8_t* image, const host::cursor_state& cursor) override { inner_.present(image, cursor); }

    void take_keys(std::deque<uint16_t>& queue) override {
        take_news();
        end_if_told();
        take_presses();
        end_if_told();
        // The keys it lacked go one at a time, so that the game is shown
        // from the moment it takes the last of them: the screen it then
        // waits at is the first shown and said.
        if (joined.handed < joined.silent_until && queue.empty()) {
            queue.push_back(joined.log[joined.handed++]);
            if (joined.handed < joined.silent_until)
                inner_.catch_up_again();
            else
                inner_.caught_up();
            return;
        }
        if (joined.handed < joined.silent_until) return;
        while (joined.handed < joined.log.size()) queue.push_back(joined.log[joined.handed++]);
        inner_.caught_up();
    }

    uint32_t now() override { return inner_.now(); }

    void sleep(uint32_t until, bool wake_on_key) override {
        if (until != host::FOREVER) {
            inner_.sleep(until, wake_on_key);
            return;
        }
        // The game waits for key number `handed`, and none is here.
        for (;;) {
            take_news();
            end_if_told();
            if (joined.handed < joined.log.size()) return;
            check_screen();
            end_if_told();
            if (take_seat_after_setup()) continue;
            if (!joined.shown) {
                type_from_script();
                end_if_told();
                wait_for_news(next_look());
                continue;
            }
            // A display: its keys, or what the server sends, which wakes
            // it. Waiting for this seat's key it waits as offline, so that
            // a display whose input has ended ends the run as it would
            // there; else it looks at the connection now and then.
            if (may_type() && joined.welcomed && joined.socket != nullptr)
                inner_.sleep(host::FOREVER, true);
            else
                inner_.sleep(inner_.now() + ticks_until(next_look()), true);
            take_presses();
        }
    }

    void beep() override { inner_.beep(); }
    void keep_last_screen(const uint8_t* image) override { inner_.keep_last_screen(image); }
    void message_pause() override { inner_.message_pause(); }
    void show_hold_sign(bool shown) override { inner_.real().show_hold_sign(shown); }
    void farewell(const char* text) override { inner_.farewell(text); }
    void show_note(const char* text) override { inner_.show_note(text); }

private:
    // The person's presses, sent to the server.
    void take_presses() {
        if (!joined.shown || inner_.catching_up()) return;
        std::deque<uint16_t> typed;
        inner_.take_keys(typed);
        for (uint16_t key : typed) {
            type(key);
            if (joined.end_status != GO_ON) return;
        }
    }

    // The text screen where the server told its checksum: another value,
    // and this game is not the server's.
    void check_screen() {
        const auto sum = joined.sums.find(joined.handed);
        if (sum == joined.sums.end() || joined.summed == joined.handed) return;
        joined.summed = joined.handed;
        if (run_screen_checksum() == sum->second) return;
        if (++joined.out_of_step > OUT_OF_STEP_MOST) {
            say_last("--join: this program cannot play this game in step with the server");
            joined.end_status = 1;
            return;
        }
        say("this game went out of step with the server's: playing it again from the start");
        play_again();
        reconnect();
    }

    // The creator's set-up over, the seat of --seat taken in its place.
    bool take_seat_after_setup() {
        if (joined.then_token.empty() || joined.role != "admin" || campaign.reads == READS_CREATOR ||
            campaign.reads == READS_START)
            return false;
        joined.link.token = joined.then_token;
        joined.then_token.clear();
        say("The set-up is over: you take seat " + std::to_string(joined.then_seat));
        reconnect();
        return true;
    }

    // Headless, the next key of the script, when the game waits for one of
    // this seat's and none is in flight; the run ends when they are used up.
    void type_from_script() {
        if (!may_type() || !joined.flight.empty() || !joined.welcomed) return;
        if (joined.script_next >= joined.script.size()) {
            std::fputs("kavotia: no more keys\n", stderr);
            throw host::run_end{host::NO_MORE_KEYS};
        }
        type(joined.script[joined.script_next++]);
    }

    catch_up_host inner_;
};

std::unique_ptr<host::Host> wrap_joined(std::unique_ptr<host::Host> real, bool shown, catch_up_host*& quiet) {
    joined.shown = shown;
    auto h = std::make_unique<join_host>(std::move(real));
    quiet = &h->quiet();
    // Whose turn it is and who is here, as the welcome said, from the start.
    say_the_state();
    return h;
}

// The roster of the game, from the server.
bool fetch_roster() {
    network_reply reply{};
    char error[256] = "";
    if (joined.net->http("GET", site_address(joined.link, joined.roster_path).c_str(), nullptr, nullptr, 0, &reply,
                         error, sizeof error) != 0) {
        say(std::string("--join: the roster of this game could not be had: ") + error);
        return false;
    }
    const int status = reply.status;
    joined.roster.assign(reply.body, reply.body_size);
    joined.net->reply_free(&reply);
    if (status != 200) {
        say("--join: the roster of this game could not be had: HTTP " + std::to_string(status));
        return false;
    }
    return true;
}

// The game's start as a recording with no keys, in memory: its seed, its
// options and its roster, for the run to replay.
int game_start_file() {
    std::string text = recording_header(joined.seed, joined.args, "");
    text.insert(text.rfind("keys\n"), roster_line(joined.roster));
    const int fd = memfd_create("kavotia-join", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// The options of the runs: the command line's but --join, --host-online
// and theirs, the game's own and the keys, which are this seat's to send.
std::vector<std::string> run_args(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const std::string& arg : args) {
        bool theirs = arg.rfind("--", 0) != 0;  // the game's own options, which the server has
        for (const char* ours : {"--join=", "--host-online=", "--persons=", "--seat=", "--keys=", "--keys-file="})
            theirs = theirs || arg.rfind(ours, 0) == 0;
        if (!theirs) out.push_back(arg);
    }
    out.push_back("--no-save");
    return out;
}

// The game's own options for a game made online: -dN, -wN, -s, -lFILE.
struct online_options {
    int days = 30, wait = 1;
    bool show_actions = false;
    std::string roster_file;
};

bool read_online_options(const std::vector<std::string>& args, online_options& o, std::string& error) {
    for (const std::string& arg : args) {
        auto number = [&](int low, int high, int& into) {
            const std::string digits = arg.substr(2);
            if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos)
                return false;
            into = std::stoi(digits);
            return into >= low && into <= high;
        };
        bool ok = true;
        if (arg.rfind("-d", 0) == 0)
            ok = number(1, 60, o.days);
        else if (arg.rfind("-w", 0) == 0)
            ok = number(0, 3, o.wait);
        else if (arg == "-s")
            o.show_actions = true;
        else if (arg.rfind("-l", 0) == 0 && arg.size() > 2)
            o.roster_file = arg.substr(2);
        else
            ok = false;
        if (!ok) {
            error = arg + ": a game made online takes -d1 to -d60, -w0 to -w3, -s and -lFILE";
            return false;
        }
    }
    return true;
}

// The server's site, from its address: the folder of the page, ending in '/'.
std::string site_of(std::string url) {
    url = url.substr(0, url.find('#'));
    url = url.substr(0, url.find('?'));
    const size_t host = url.find("://");
    const size_t slash = url.rfind('/');
    if (host != std::string::npos && slash > host + 2 && url.substr(slash).find(".html") != std::string::npos)
        url = url.substr(0, slash);
    return url.back() == '/' ? url : url + "/";
}

// Makes the game on the server, prints its links, and gives the
// creator's and the seat's of --seat. Returns GO_ON or the exit status.
int make_online_game(const options& opts, std::string& creator, std::string& seat) {
    online_options o;
    std::string error;
    if (!read_online_options(opts.game_args, o, error)) {
        say(error);
        return 2;
    }
    const std::string site = site_of(opts.host_online);
    std::string url = site + "api/games", type = "application/json", body;
    if (!o.roster_file.empty()) {
        // The player's own roster, sent as its bytes.
        if (read_whole_file(o.roster_file, 1 << 20, body, true) != whole_file_read::ok) {
            say("-l" + o.roster_file + ": the roster cannot be read");
            return 2;
        }
        type = "application/octet-stream";
        url += "?persons=" + std::to_string(opts.persons) + "&days=" + std::to_string(o.days) +
               "&wait=" + std::to_string(o.wait) + "&show_actions=" + (o.show_actions ? "true" : "false");
    } else {
        body = json{{"persons", opts.persons}, {"days", o.days}, {"wait", o.wait}, {"show_actions", o.show_actions}}
                   .dump();
    }
    network_reply reply{};
    char why[256] = "";
    if (joined.net->http("POST", url.c_str(), type.c_str(), body.data(), body.size(), &reply, why, sizeof why) != 0) {
        say(std::string("--host-online: ") + why);
        return 1;
    }
    const int status = reply.status;
    const json answer = json::parse(std::string_view(reply.body, reply.body_size), nullptr, false);
    joined.net->reply_free(&reply);
    auto text = [&](const json& j) { return j.is_string() ? j.get<std::string>() : std::string(); };
    if (status != 201 || !answer.is_object() || !member(answer, "seats").is_array()) {
        say("--host-online: " + (answer.is_object() && member(answer, "text").is_string() ? text(member(answer, "text"))
                                                                                 : "HTTP " + std::to_string(status)));
        return 1;
    }
    auto absolute = [&](const json& link) { return site_address(join_link{site, "", ""}, text(link)); };
    creator = absolute(member(answer, "admin"));
    std::printf("creator: %s\n", creator.c_str());
    int k = 0;
    for (const json& link : member(answer, "seats")) {
        std::printf("seat %d: %s\n", ++k, absolute(link).c_str());
        if (k == opts.seat) seat = absolute(link);
    }
    std::printf("watch: %s\n", absolute(member(answer, "watch")).c_str());
    std::fflush(stdout);
    return GO_ON;
}

// Every connection closed (its thread joined) however the runs end.
struct connection_closer {
    ~connection_closer() { disconnect(); }
};

}  // namespace

int join_game(const std::vector<std::string>& args, const host_openers& hosts) {
    options opts;
    std::string error;
    if (parse_options(args, opts, error) != parse_result::go_on) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    auto usage = [](const std::string& line) {
        say(line);
        return 2;
    };
    const bool making = !opts.host_online.empty();
    if (making && !opts.join.empty()) return usage("--join and --host-online cannot go together");
    if (!making && !opts.game_args.empty())
        return usage(opts.game_args.front() + ": the game's options come from the game online; leave them out");
    if (making && opts.seat > opts.persons)
        return usage("--seat=" + std::to_string(opts.seat) + ": the game has " + std::to_string(opts.persons) +
                     " seats (--persons)");
    if (!opts.replay.empty() || !opts.resume.empty() || opts.resume_latest || opts.seed_given)
        return usage("--join: a game online comes from its server, not from --replay, --resume or --seed");
    joined = joined_game{};
    joined.text_display = opts.display == "text";
    if (hosts.network == nullptr) return usage("--join: this kavotia was built without the network module");
    joined.net = hosts.network(error);
    if (joined.net == nullptr) return usage("--join: " + error);
    if (making) {
        std::string seat;
        const int made = make_online_game(opts, opts.join, seat);
        if (made != GO_ON) return made;
        if (!seat.empty()) {
            join_link then;
            if (read_join_link(seat, then, error)) joined.then_token = then.token;
            joined.then_seat = opts.seat;
        }
    }
    if (!read_join_link(opts.join, joined.link, error)) return usage("--join: " + error);
    joined.script = opts.keys;
    const connection_closer closer;
    connect();
    host_openers joining = hosts;
    joining.wrap = wrap_joined;
    const std::vector<std::string> runs = run_args(args);
    for (;;) {
        while (!joined.welcomed && joined.end_status == GO_ON) {
            take_news();
            if (!joined.welcomed && joined.end_status == GO_ON) wait_for_news(next_look());
        }
        if (joined.end_status != GO_ON) return joined.end_status;
        if (!fetch_roster()) return 1;
        const int fd = game_start_file();
        if (fd < 0) {
            say("--join: the game cannot be started: no memory for its start");
            return 1;
        }
        joined.start_over = false;
        joined.handed = 0;
        joined.summed = UINT64_MAX;
        joined.silent_until = joined.log.size();
        std::vector<std::string> these = runs;
        these.push_back("--replay=/proc/self/fd/" + std::to_string(fd));
        const int status = kavotia_main(these, joining);
        close(fd);
        for (const std::string& line : parting_words) std::fprintf(stderr, "kavotia: %s\n", escaped(line).c_str());
        parting_words.clear();
        if (!joined.start_over || joined.end_status != GO_ON) return status;
    }
}

}  // namespace app
