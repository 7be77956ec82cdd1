// A game refereed key by key: the recording so far, and perhaps one more
// key, played through the whole game in this process, headless, and what
// the game then waits for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace server {

// What a game is started with: its seed and its own arguments, as its
// recording's header holds them.
struct game_setup {
    uint32_t seed = 0;
    std::vector<std::string> args;
};

// The candidate a seat plays: the seat-th marked as a person at the set-up.
struct seat_candidate {
    int16_t index = 0;  // roster order
    std::string name;
};

// Where the game stands after its keys.
struct game_view {
    int status = 3;       // 3: it waits for a key; 0: it came to its end; else another end
    int16_t reads = 0;    // whose key it waits for (KeyReader)
    int16_t current = 0;  // the candidate whose turn it is
    int16_t day = 0;
    int candidates = 0;  // of the roster
    int persons = 0;     // candidates marked as persons
    int seat = -1;       // the seat of candidate current, when a person's
    std::string name;    // candidate current's name
    // Each seat's candidate, in seat order, once the set-up has ended;
    // none before.
    std::vector<seat_candidate> played;
    uint32_t crc = 0;    // of the text screen (run_screen_checksum)
    uint32_t ticks = 0;  // the game's own clock (PC ticks from its start) as it waits
};

// Plays the keys, and then `extra` when it is not null, from the start.
game_view referee_play(const game_setup& setup, const std::vector<uint16_t>& keys, const uint16_t* extra = nullptr);

// The character the game's kbd_getch gives for the key: its character,
// else its scan code (Shift+F6, scan 89, reads as 'Y'); 0 for neither.
int getch_value(uint16_t key);

}  // namespace server
