// The machine under the toolkit: a 640x200 one-bit display with a text
// cursor, a keyboard, a clock that ticks 1193182/65536 times a second, and
// sleep. The headless host, the window and the terminal each provide it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

namespace host {

constexpr int IMAGE_BYTES = 16384;        // CGA layout: two banks of 8192 bytes
constexpr uint32_t FOREVER = 0xFFFFFFFFu;  // sleep() with no deadline

struct cursor_state {
    int col = 0;
    int row = 0;
    bool visible = false;
};

// Thrown from a host call when the run must end at once (the window was
// closed, Ctrl+C, the key script is used up). Carries the exit status.
struct run_end {
    int status;
};

class Host {
public:
    virtual ~Host() = default;

    // Show the image (CGA layout, 1 lit) and the cursor. Called before
    // every wait and whenever the toolkit wants the picture on the glass;
    // a host may skip frames that did not change.
    virtual void present(const uint8_t* image, const cursor_state& cursor) = 0;

    // Append the key presses that arrived since the last call (PC key
    // values: scan code << 8 | character). Never blocks.
    virtual void take_keys(std::deque<uint16_t>& queue) = 0;

    // The tick count (about 18.2 a second, wrapping at 2^32). Like the PC's,
    // a real host's counts from midnight, so that its low byte, which seeds
    // the game, differs from game to game; the headless host's from 0.
    virtual uint32_t now() = 0;

    // Sleep until now() has reached `until` (FOREVER: no deadline) or, when
    // wake_on_key is set, until a key press is waiting. May return early;
    // the caller checks and sleeps again. Never spins. Throws run_end when
    // nothing can ever wake it (headless: no more keys).
    virtual void sleep(uint32_t until, bool wake_on_key) = 0;

    // The bell: a short beep, or nothing.
    virtual void beep() {}
};

// The tick rate of the PC's timer.
constexpr double TICKS_PER_SECOND = 1193182.0 / 65536.0;

}  // namespace host
