// The key queue and its two readers.
#include "toolkit/keyboard.h"

#include "toolkit/machine.h"

#include "pc/keys.h"

namespace {

// The next key press, waiting (without spinning) until one comes.
uint16_t next_key() {
    std::deque<uint16_t>& queue = machine_key_queue();
    host::Host& h = machine();
    for (;;) {
        h.take_keys(queue);
        if (!queue.empty()) break;
        machine_present();
        h.sleep(host::FOREVER, true);
    }
    uint16_t key = queue.front();
    queue.pop_front();
    machine_key_taken(key);
    return key;
}

}  // namespace

char kbd_getch() {
    machine_before_wait(frame_event::character);
    for (;;) {
        uint16_t key = next_key();
        // The console hands out a key without a character as a 0 and then
        // its scan code; the 0 is swallowed here.
        if (key_char(key) != 0) return static_cast<char>(key_char(key));
        if (key_scan(key) != 0) return static_cast<char>(key_scan(key));
    }
}

uint16_t kbd_read() {
    machine_before_wait(frame_event::key);
    return next_key();
}

void kbd_push(uint16_t key) { machine_key_queue().push_back(key); }
