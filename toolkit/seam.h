// The seam under the toolkit: how the run outside the game puts a host
// under it. The toolkit never chooses, opens or names a host of its own.
#pragma once

#include <cstdint>

#include "host/host.h"
#include "toolkit/files.h"

// What the game is doing when a frame goes to the host, for the frame log.
enum class frame_event : uint8_t {
    wait,       // a timed wait of n ticks begins (wait_ticks)
    pace,       // an animation's step is shown, n ticks of pace after it (scr_pace)
    key,        // the game asks for a key press (kbd_read)
    character,  // the game asks for a character (kbd_getch)
    bell,       // a bell is written to the screen
};

// What the run wants to hear of from the toolkit; any may be nullptr.
struct ToolkitHooks {
    // Before every wait for a key or for ticks, before the display goes to
    // the host (the screen log takes its next screen here).
    void (*before_wait)();
    // A key press the game has taken from the queue (the recording).
    void (*key_taken)(uint16_t key);
    // A frame of the game, as it happens: the image and the cursor are the
    // display's as they go to the host; ticks is the n of a wait or a pace.
    void (*frame)(frame_event event, uint16_t ticks);
};

// Thrown by run_exit when the game itself ends the run (the person quit,
// the roster cannot be used), so that the run can tell it from the
// host's ends (host::run_end).
struct game_end {
    int status;
};

// Puts a host (owned by the caller; nullptr for none) and the hooks under
// the toolkit. Until a host is installed, anything that needs the host
// ends the program with a message.
void toolkit_install(host::Host* host, const ToolkitHooks& hooks);
// The toolkit as a program just started has it: no host and no hooks installed, a
// blank image, the cursor hidden at (0, 0), no key press waiting; its data
// files are found as files says (toolkit/files.h: none of the run's folders
// or held files when it gives none).
void toolkit_reset(const DataFiles& files = DataFiles{});
