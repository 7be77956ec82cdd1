// The key queue and its two readers.
#include "toolkit/keyboard.h"

#include "toolkit/installed_host.h"

#include "pc/keys.h"

namespace {

// The next key press, waiting (without spinning) until one comes.
uint16_t next_key() {
    std::deque<uint16_t>& queue = key_queue();
    host::Host& h = installed_host();
    for (;;) {
        h.take_keys(queue);
        if (!queue.empty()) break;
        present_display();
        h.sleep(host::FOREVER, true);
    }
    uint16_t key = queue.front();
    queue.pop_front();
    key_taken_hook(key);
    return key;
}

}  // namespace

char kbd_getch_value(uint16_t key) {
    // The console hands out a key without a character as a 0 and then
    // its scan code; the 0 is swallowed by kbd_getch.
    if (key_char(key) != 0) return static_cast<char>(key_char(key));
    return static_cast<char>(key_scan(key));
}

char kbd_getch() {
    before_wait(frame_event::character);
    for (;;) {
        const char value = kbd_getch_value(next_key());
        if (value != 0) return value;
    }
}

uint16_t kbd_read() {
    before_wait(frame_event::key);
    return next_key();
}

void kbd_push(uint16_t key) { key_queue().push_back(key); }
