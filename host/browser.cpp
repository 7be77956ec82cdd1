// The browser host. The page (web/kavotia.js, the global `kavotia_page`)
// draws the image on its canvas with the palette it shows, blinks the
// cursor over it, queues the keydown events and rings the bell; this side
// hands it the image, takes the keys and waits. A wait is a Promise that
// the page resolves at the deadline or on a key press: while the game
// waits, nothing runs.
#include "host/browser.h"

#include <emscripten.h>

#include <cmath>

#include "host/browser_keys.h"
#include "pc/clock.h"
#include "pc/image.h"

namespace {

// clang-format off
EM_JS(void, page_present, (const uint8_t* image, int bytes, int col, int row, int visible), {
    kavotia_page.present(HEAPU8.subarray(image, image + bytes), col, row, visible != 0);
});
// clang-format on

// The next key: for a keydown its KeyboardEvent.code into code, and the
// modifier and lock bits as the result; for a key value the page hands
// over as it is (a key played online), KEY_VALUE and the value; -1 when
// none is waiting.
// clang-format off
EM_JS(int, page_take_key, (char* code, int size), {
    const key = kavotia_page.take_key();
    if (!key) return -1;
    if (key.value !== undefined) return 0x10000 | (key.value & 0xFFFF);
    stringToUTF8(key.code, code, size);
    return key.mods;
});
// clang-format on

// clang-format off
EM_JS(double, page_clock_ms, (), { return kavotia_page.clock_ms(); });
// clang-format on

EM_ASYNC_JS(void, page_wait, (double deadline_ms, int wake_on_key),
            { await kavotia_page.wait(deadline_ms, wake_on_key != 0); });

// clang-format off
EM_JS(void, page_beep, (), { kavotia_page.beep(); });
// clang-format on

// A message pause begins: resolves at once, or, while the page holds
// messages, on the key that goes on, which the page keeps for itself.
EM_ASYNC_JS(void, page_message_pause, (), { await kavotia_page.message_pause(); });

// Whether the page wants this run over (a new game asked for meanwhile).
// clang-format off
EM_JS(int, page_stop_asked, (), { return kavotia_page.stop_asked() ? 1 : 0; });
// clang-format on

// The status of a run the page stopped; only the page sees it.
constexpr int STOPPED = 130;

// page_take_key's result for a key value, in the low 16 bits.
constexpr int KEY_VALUE = 0x10000;

class browser_host final : public host::Host {
public:
    void present(const uint8_t* image, const host::cursor_state& cursor) override {
        page_present(image, IMAGE_BYTES, cursor.col, cursor.row, cursor.visible ? 1 : 0);
    }

    void take_keys(std::deque<uint16_t>& queue) override {
        if (page_stop_asked()) throw host::run_end{STOPPED};
        char code[32];
        for (int mods; (mods = page_take_key(code, sizeof code)) >= 0;) {
            if (mods & KEY_VALUE) {
                queue.push_back(static_cast<uint16_t>(mods & 0xFFFF));
                continue;
            }
            const uint16_t v = host::page_key_value(code, mods);
            if (v != 0) queue.push_back(v);
        }
    }

    uint32_t now() override { return static_cast<uint32_t>(ticks_in_ns(page_ns())); }

    void sleep(uint32_t until, bool wake_on_key) override {
        double deadline = -1;  // none
        if (until != host::FOREVER) {
            const uint64_t ticks = ticks_in_ns(page_ns());
            const int32_t ahead = static_cast<int32_t>(until - static_cast<uint32_t>(ticks));
            if (ahead <= 0) return;
            // The moment the tick count reaches `until`, in the page's milliseconds.
            deadline = std::ceil(static_cast<double>(ns_of_tick(ticks + static_cast<uint64_t>(ahead))) / 1e6);
        }
        page_wait(deadline, wake_on_key ? 1 : 0);
        if (page_stop_asked()) throw host::run_end{STOPPED};
    }

    void beep() override { page_beep(); }

    void message_pause() override {
        page_message_pause();
        if (page_stop_asked()) throw host::run_end{STOPPED};
    }

private:
    // The page's clock: nanoseconds since local midnight.
    static int64_t page_ns() { return static_cast<int64_t>(page_clock_ms() * 1e6); }
};

}  // namespace

namespace host {

// The bits of the page's modifier and lock mask.
constexpr int MOD_SHIFT = 1;
constexpr int MOD_CTRL = 2;
constexpr int MOD_ALT = 4;
constexpr int MOD_META = 8;
constexpr int MOD_CAPS_LOCK = 16;
constexpr int MOD_NUM_LOCK = 32;

uint16_t page_key_value(std::string_view code, int mods) {
    const pc::key_mods held{.shift = (mods & MOD_SHIFT) != 0,
                            .ctrl = (mods & MOD_CTRL) != 0,
                            .alt = (mods & MOD_ALT) != 0,
                            .caps_lock = (mods & MOD_CAPS_LOCK) != 0,
                            .num_lock = (mods & MOD_NUM_LOCK) != 0};
    return browser_key_value(code, held, (mods & MOD_META) != 0);
}

std::unique_ptr<Host> open_browser_host() { return std::make_unique<browser_host>(); }

}  // namespace host
