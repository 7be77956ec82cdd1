// The page's way into the game: one run with the arguments the page gives,
// one a line, as the native program gets them on its command line, on the
// browser host (or, for a game played online, on the host that plays the
// keys the server relays); the key value of a keydown, the text screen's
// checksum, and the palettes the page offers.
#include <emscripten.h>

#include <string>
#include <vector>

#include "app/catch_up_host.h"
#include "app/door.h"
#include "app/listener_host.h"
#include "app/run.h"
#include "host/browser.h"
#include "host/phosphor.h"
#include "toolkit/screen.h"

namespace {

// What the page's online side (web/online.js, the global `kavotia_online`)
// says of the key the game takes next, number `position` of the game (0
// first; -1: of the moment, whatever the key), as one of the modes below;
// and whether it wants the text screen's checksum there.
// clang-format off
EM_JS(int, online_mode, (double position), { return kavotia_online.mode(position); });
// clang-format on
// clang-format off
EM_JS(int, online_wants_sum, (double position), { return kavotia_online.wants_sum(position) ? 1 : 0; });
// clang-format on
// clang-format off
EM_JS(void, online_screen_sum, (double position, double sum), { kavotia_online.screen_sum(position, sum); });
// clang-format on

// Whether the page holds this message pause, while it holds messages: a
// person's to read, or any when it holds them all.
// clang-format off
EM_JS(int, page_holds_all, (), { return kavotia_page.holds_all() ? 1 : 0; });
// clang-format on
bool page_holds_pause() { return page_holds_all() != 0 || !app::door_at_computers_turn(); }

// The browser host with the computer's turns passing at the game's pace.
class page_host final : public host::Host {
public:
    void present(const uint8_t* image, const host::cursor_state& cursor) override { real_->present(image, cursor); }
    void take_keys(std::deque<uint16_t>& queue) override { real_->take_keys(queue); }
    uint32_t now() override { return real_->now(); }
    void sleep(uint32_t until, bool wake_on_key) override { real_->sleep(until, wake_on_key); }
    void beep() override { real_->beep(); }
    void keep_last_screen(const uint8_t* image) override { real_->keep_last_screen(image); }
    void message_pause() override {
        if (page_holds_pause()) real_->message_pause();
    }

private:
    std::unique_ptr<host::Host> real_ = host::open_browser_host();
};

// How a key is played.
constexpr int LIVE = 0;        // shown, with every pause
constexpr int CATCH_UP = 1;    // a key the page lacked: nothing shown, no pauses
constexpr int BACKGROUND = 2;  // a tab in the background, where the browser holds timers back: shown, no pauses

// The host of a game played online: the page queues the keys the server
// relays as key values, never its own presses; the keys it plays without
// pauses go through the catch-up host, which jumps over every pause. The
// keys are counted as the game takes them: the toolkit asks for keys only
// when it takes one.
class online_host final : public host::Host {
public:
    online_host() : inner_(host::open_browser_host()) { set_mode(online_mode(0)); }

    // The picture the game ends with is the one the page shows, whatever
    // was played with nothing shown.
    ~online_host() override {
        const ScrCursor c = scr_cursor();
        browser().present(scr_image(), host::cursor_state{c.col, c.row, c.visible});
    }

    void present(const uint8_t* image, const host::cursor_state& cursor) override {
        if (mode_ == BACKGROUND)
            browser().present(image, cursor);
        else
            inner_.present(image, cursor);
    }

    void take_keys(std::deque<uint16_t>& queue) override {
        const size_t before = queue.size();
        browser().take_keys(queue);
        handed_ += queue.size() - before;
        // The number of the key the game takes next.
        const double position = static_cast<double>(handed_ - queue.size());
        if (position != summed_ && online_wants_sum(position)) {
            online_screen_sum(position, run_screen_checksum());
            summed_ = position;
        }
        // The game waits for a key the page does not have yet: what it shows
        // now is the game as it stands.
        const int mode = online_mode(position);
        set_mode(queue.empty() && mode == CATCH_UP ? LIVE : mode);
    }

    uint32_t now() override { return inner_.now(); }

    void sleep(uint32_t until, bool wake_on_key) override {
        if (until == host::FOREVER) {
            // No key to play: the page waits for one (the catch-up host
            // would take this for the end of its keys).
            browser().sleep(until, wake_on_key);
            return;
        }
        // A page gone to the background in the middle of the game.
        if (mode_ == LIVE && online_mode(-1) == BACKGROUND) set_mode(BACKGROUND);
        inner_.sleep(until, wake_on_key);
    }

    void beep() override { inner_.beep(); }

    void keep_last_screen(const uint8_t* image) override { inner_.keep_last_screen(image); }

    void message_pause() override {
        if (page_holds_pause()) inner_.message_pause();
    }

private:
    host::Host& browser() { return inner_.real(); }

    void set_mode(int mode) {
        mode_ = mode;
        if (mode == LIVE)
            inner_.caught_up();
        else
            inner_.catch_up_again();
    }

    app::catch_up_host inner_;
    int mode_ = CATCH_UP;
    size_t handed_ = 0;   // the keys the page has handed to the game
    double summed_ = -1;  // the position whose checksum was told last
};

std::unique_ptr<host::Host> open_browser(const app::options&, std::string&) { return std::make_unique<page_host>(); }

// What the game says at each of its waits, as --display=text writes it,
// for the page's live region and its messages panel (web/transcript.js).
// clang-format off
EM_JS(void, page_said, (const char* lines, size_t size), { kavotia_transcript.said(UTF8ToString(lines, size)); });
// clang-format on

void tell_said(std::string_view lines) { page_said(lines.data(), lines.size()); }

std::unique_ptr<host::Host> open_online(const app::options&, std::string&) { return std::make_unique<online_host>(); }

int page_run(const char* lines, app::host_opener open) {
    std::vector<std::string> args;
    const std::string text = lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    app::host_openers hosts;
    hosts.browser = open;
    hosts.person_at_page = open == open_browser;
    run_listen_to_screens(tell_said);
    return kavotia_main(args, hosts);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int kavotia_page_run(const char* lines) { return page_run(lines, open_browser); }

// A game played online: the page hands over the keys the server relays.
extern "C" EMSCRIPTEN_KEEPALIVE int kavotia_page_run_online(const char* lines) { return page_run(lines, open_online); }

// The build the page tells the server: pages and servers of one build play
// the same game from the same keys.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kavotia_page_build() { return kavotia_build_id(); }

// The key value of a keydown (web/page.js's modifier bits), 0 for none: what
// the page online sends to the server.
extern "C" EMSCRIPTEN_KEEPALIVE int kavotia_page_key_value(const char* code, int mods) {
    return host::page_key_value(code, mods);
}

// A keydown the page answers itself as the listener's key it is (F2 the
// last message, F4 the whole screen, F8 the status), from the game as it
// stands: online, where the game plays only the keys the server relays,
// and under a held message, which the keys pressed then would end. The
// game never gets the key. 1 for a listener's key, 0 for any other.
extern "C" EMSCRIPTEN_KEEPALIVE int kavotia_page_listen(const char* code, int mods) {
    const uint16_t key = host::page_key_value(code, mods);
    if (key == app::KEY_SAY_AGAIN)
        run_answer_listener(app::listener_ask::last_message);
    else if (key == app::KEY_SAY_SCREEN)
        run_answer_listener(app::listener_ask::whole_screen);
    else if (key == app::KEY_SAY_STATUS)
        run_answer_listener(app::listener_ask::status);
    else
        return 0;
    return 1;
}

// The colours of palette n (0 first, the default), lit then dark, as six
// bytes at out; its name as the result, or nullptr past the last one.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kavotia_page_palette(int n, uint8_t* out) {
    constexpr int count = sizeof host::PALETTE_NAMES / sizeof host::PALETTE_NAMES[0];
    if (n < 0 || n >= count) return nullptr;
    const host::phosphor p = host::phosphor_named(host::PALETTE_NAMES[n]);
    const uint8_t bytes[6] = {p.lit.r, p.lit.g, p.lit.b, p.dark.r, p.dark.g, p.dark.b};
    for (int i = 0; i < 6; ++i) out[i] = bytes[i];
    return host::PALETTE_NAMES[n];
}
