// The host under the toolkit, as the run installed it.
#include "toolkit/installed_host.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/display.h"
#include "toolkit/files.h"
#include "toolkit/pic.h"
#include "toolkit/run.h"
#include "toolkit/seam.h"

namespace {

// What the toolkit holds of a run besides the display and the data
// folders: the host under it and the run's hooks, read at every character
// and wait (a plain record, found as a global is); and the keys not yet
// read.
struct Installed {
    host::Host* host = nullptr;
    ToolkitHooks hooks{nullptr, nullptr, nullptr};
};

constinit GAME_STATE Installed state{};
GAME_STATE std::deque<uint16_t> keys;

}  // namespace

void toolkit_install(host::Host* host, const ToolkitHooks& run_hooks) {
    state.host = host;
    state.hooks = run_hooks;
}

void toolkit_reset(const DataFiles& files) {
    state = Installed{};
    keys = std::deque<uint16_t>{};
    display = Display{};
    pic_reset();
    data_files = files;
}

host::Host& installed_host() {
    if (state.host == nullptr) {
        std::fputs("kavotia: the game asked for the machine before a host was installed\n", stderr);
        std::abort();
    }
    return *state.host;
}

void present_display() {
    host::cursor_state c{display.cursor_col, display.cursor_row, display.cursor_visible};
    installed_host().present(display.image, c);
}

void before_wait(frame_event event, uint16_t ticks) {
    if (state.hooks.before_wait != nullptr) state.hooks.before_wait();
    frame_hook(event, ticks);
    present_display();
}

void frame_hook(frame_event event, uint16_t ticks) {
    if (state.hooks.frame != nullptr) state.hooks.frame(event, ticks);
}

void key_taken_hook(uint16_t key) {
    if (state.hooks.key_taken != nullptr) state.hooks.key_taken(key);
}

std::deque<uint16_t>& key_queue() { return keys; }

void sleep_ticks(uint32_t n) { sleep_until(installed_host().now() + n); }

void sleep_until(uint32_t until) {
    host::Host& h = installed_host();
    while (static_cast<int32_t>(h.now() - until) < 0) h.sleep(until, false);
}

void run_exit(int status) { throw game_end{status}; }
