// The host under the toolkit: a 640x200 one-bit display with a text
// cursor (pc/image.h, pc/text_grid.h), a keyboard (pc/keys.h), a clock that
// ticks as the PC's timer did (pc/clock.h), and sleep. The headless host, the window and the terminal each provide it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "pc/image.h"

namespace host {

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

// The exit status of a run whose game waited for a key when every key it
// was given had been played (the headless host's end).
constexpr int NO_MORE_KEYS = 3;

class Host {
public:
    virtual ~Host() = default;

    // Show the image (IMAGE_BYTES in the PC's layout, 1 lit) and the cursor. Called before
    // every wait and whenever the toolkit wants the picture shown;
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

    // A message pause of the game begins: the screen holds a message for
    // the player to read, and a timed sleep follows. A host that holds
    // such pauses returns from here only after a key press that came
    // after the call, which it keeps for itself; the keys that came
    // before stay for take_keys. Any other host returns at once.
    virtual void message_pause() {}

    // Shown outside the game's picture while a message pause is held
    // (the window's title, the terminal's margin or last line): a key
    // goes on. Nothing where there is no room or nobody to read it.
    virtual void show_hold_sign(bool shown) { (void)shown; }

    // The game has ended by itself with this image on the screen, text
    // the person has had no key to read (as the PC left it in place): the
    // window keeps showing it until a key or its close button, the terminal
    // puts its text rows on the ordinary screen once it is given back. A
    // host whose own end (closed, a signal) ended the run does nothing.
    virtual void keep_last_screen(const uint8_t* image) { (void)image; }

    // The game was left before its end and is saved: the text says where
    // and how to go on with it. The window shows it before it closes (in
    // its title, until a key, its close button or a few seconds); a host
    // that gives back a terminal, where the run says the same on standard
    // error, and one whose own end ended the run, do nothing.
    virtual void farewell(const char* text) { (void)text; }

    // What the run did in the person's stead as the game starts (asked to
    // continue a game when there is none, it began a new one), or the
    // answer to a listener's key where nothing speaks: the window says it
    // in its title until the person's next key, the terminal where the hold
    // sign goes; an empty text takes it away. The text display does
    // nothing (the run writes it as a line).
    virtual void show_note(const char* text) { (void)text; }

    // Called from any thread (the network's, when a message of a game
    // online comes): the sleep going on returns at once, or the next one
    // does. A host that cannot returns from its sleeps at their times
    // only, and the caller looks now and then.
    virtual void wake() {}

    // A line of a game online, outside the game's picture: a key the
    // server refused, the connection lost, whose turn it is, a chat line.
    // The window says it in its title, the terminal on the line under the
    // picture (the hold sign's, which goes before it), the text display
    // as a line of its own; "" takes it away. Nothing where there is no
    // room or nobody to read it. Never ends the run.
    virtual void show_notice(const char* text) { (void)text; }
};

}  // namespace host
