// The module's side of the seam (host/module.h): a host::Host made by the
// module's own opener, behind the plain table. A run_end the host throws
// becomes the status its call returns; nothing else leaves the module.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/module.h"

namespace host {

// Writes error into a caller's buffer of size bytes, cut to fit, and
// terminated.
inline void copy_error(const std::string& error, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    const size_t n = std::min(error.size(), size - 1);
    std::memcpy(out, error.data(), n);
    out[n] = '\0';
}

// Whether the program gave this field of the options (it is within their
// size); one it did not is taken as its default.
template <class T>
bool given(const host_module_options& options, T host_module_options::*field) {
    const auto* start = reinterpret_cast<const unsigned char*>(&options);
    const auto* at = reinterpret_cast<const unsigned char*>(&(options.*field));
    return static_cast<size_t>(at - start) + sizeof(T) <= options.size;
}

// A host opened in the module, and the keys it gave that did not fit.
struct module_host_state {
    std::unique_ptr<Host> host;
    std::deque<uint16_t> keys;
};

// Calls f() on the host, the run's end as a status.
template <class F>
host_status module_call(host_module_host* h, F f) noexcept {
    try {
        f(*reinterpret_cast<module_host_state*>(h));
        return HOST_GO_ON;
    } catch (const run_end& end) {
        return end.status;
    }
}

// Fills table from open(options, error), which returns the module's host
// or nullptr with the reason in error.
template <std::unique_ptr<Host> (*open)(const host_module_options& options, std::string& error)>
int fill_module_table(host_module* table) noexcept {
    host_module mine{};
    mine.size = sizeof mine;
    mine.version = KAVOTIA_HOST_MODULE_VERSION;
    mine.open = [](const host_module_options* options, char* error, size_t error_size) noexcept {
        std::string error_text;
        std::unique_ptr<Host> host = open(*options, error_text);
        if (!host) {
            copy_error(error_text, error, error_size);
            return static_cast<host_module_host*>(nullptr);
        }
        auto* state = new module_host_state{std::move(host), {}};
        return reinterpret_cast<host_module_host*>(state);
    };
    mine.close = [](host_module_host* h) noexcept { delete reinterpret_cast<module_host_state*>(h); };
    mine.present = [](host_module_host* h, const uint8_t* image, int col, int row, int visible) noexcept {
        return module_call(h, [&](module_host_state& s) {
            s.host->present(image, cursor_state{col, row, visible != 0});
        });
    };
    mine.take_keys = [](host_module_host* h, uint16_t* keys, size_t room, size_t* count) noexcept {
        *count = 0;
        return module_call(h, [&](module_host_state& s) {
            // The keys that did not fit last time go first, before the host
            // is asked for more.
            if (s.keys.empty()) s.host->take_keys(s.keys);
            while (*count < room && !s.keys.empty()) {
                keys[(*count)++] = s.keys.front();
                s.keys.pop_front();
            }
        });
    };
    mine.now = [](host_module_host* h, uint32_t* ticks) noexcept {
        return module_call(h, [&](module_host_state& s) { *ticks = s.host->now(); });
    };
    mine.sleep = [](host_module_host* h, uint32_t until, int wake_on_key) noexcept {
        return module_call(h, [&](module_host_state& s) { s.host->sleep(until, wake_on_key != 0); });
    };
    mine.beep = [](host_module_host* h) noexcept {
        (void)module_call(h, [](module_host_state& s) { s.host->beep(); });
    };
    mine.keep_last_screen = [](host_module_host* h, const uint8_t* image) noexcept {
        (void)module_call(h, [&](module_host_state& s) { s.host->keep_last_screen(image); });
    };
    mine.message_pause = [](host_module_host* h) noexcept {
        return module_call(h, [](module_host_state& s) { s.host->message_pause(); });
    };
    mine.farewell = [](host_module_host* h, const char* text) noexcept {
        (void)module_call(h, [&](module_host_state& s) { s.host->farewell(text); });
    };
    mine.show_hold_sign = [](host_module_host* h, int shown) noexcept {
        (void)module_call(h, [&](module_host_state& s) { s.host->show_hold_sign(shown != 0); });
    };
    mine.show_note = [](host_module_host* h, const char* text) noexcept {
        (void)module_call(h, [&](module_host_state& s) { s.host->show_note(text); });
    };
    mine.wake = [](host_module_host* h) noexcept { reinterpret_cast<module_host_state*>(h)->host->wake(); };
    mine.show_notice = [](host_module_host* h, const char* text) noexcept {
        (void)module_call(h, [&](module_host_state& s) { s.host->show_notice(text); });
    };
    if (table == nullptr || table->size < offsetof(host_module, beep)) return -1;
    const size_t filled = std::min<size_t>(table->size, sizeof mine);
    std::memcpy(table, &mine, filled);
    table->size = static_cast<uint32_t>(filled);
    return 0;
}

}  // namespace host
