// The host under the toolkit, as the run installed it.
#include "toolkit/machine.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/display.h"
#include "toolkit/files.h"
#include "toolkit/run.h"
#include "toolkit/seam.h"

namespace {

// Keeps the host and hooks given to toolkit_install and forwards the toolkit's requests to them:
// machine() yields the host or aborts, a wait runs its hook before the display is sent out, and
// run_exit leaves by throwing.
host::Host* installed = nullptr;
ToolkitHooks hooks{nullptr, nullptr};
std::deque<uint16_t> key_queue;

}  // namespace

void toolkit_install(host::Host* host, const ToolkitHooks& run_hooks) {
    installed = host;
    hooks = run_hooks;
}

void toolkit_reset() {
    display = Display{};
    key_queue.clear();
    file_set_folders({});
    file_set_base("");
}

host::Host& machine() {
    if (installed == nullptr) {
        std::fputs("kavotia: the game asked for the machine before a host was installed\n", stderr);
        std::abort();
    }
    return *installed;
}

void machine_present() {
    host::cursor_state c{display.cursor_col, display.cursor_row, display.cursor_visible};
    machine().present(display.image, c);
}

void machine_before_wait() {
    if (hooks.before_wait != nullptr) hooks.before_wait();
    machine_present();
}

void machine_key_taken(uint16_t key) {
    if (hooks.key_taken != nullptr) hooks.key_taken(key);
}

std::deque<uint16_t>& machine_key_queue() { return key_queue; }

void machine_sleep_ticks(uint32_t n) {
    host::Host& h = machine();
    // The signed difference keeps the loop right when the 32-bit clock wraps: from 0xFFFFFFF0,
    // 0x20 ticks give until = 0x10, and now - until is -0x20, still below 0.
    const uint32_t until = h.now() + n;
    while (static_cast<int32_t>(h.now() - until) < 0) h.sleep(until, false);
}

void run_exit(int status) { throw game_end{status}; }
