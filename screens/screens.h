// What a person sees and types: the set-up screen, the input widgets, the
// turn menu with the candidate panel, and the start screen.
#pragma once

#include <cstdint>

void setup_candidates();
// Whether a key leaves the set-up screen for the campaign (Enter), the
// candidates marked as they are.
bool setup_ends_with(uint16_t key);

// The most characters a typed line holds; its buffer needs two more, for
// the Enter that ends it and the NUL.
constexpr int LINE_CHARS = 48;
constexpr int LINE_BUFFER_SIZE = LINE_CHARS + 2;

// Moves a ">" over choices 0..last already on the screen (columns of
// last / 2 + 1 choices, `step` columns apart, choice 0's marker at
// (col, row)); returns the one chosen, or -1 on Esc.
int16_t menu_select(int col, int row, int last, int step);
// A whole number typed at the cursor, min..max; -1 on Esc.
int16_t enter_number(int16_t min, int16_t max);
// A line typed at the cursor into a buffer of LINE_BUFFER_SIZE: the
// characters, the Enter that ended it, a NUL; returns 1, or 0 on Esc.
int16_t read_line(char* buffer);

// The figures of candidate `index`, right of the divider, rows 0 to 11.
void show_candidate_panel(int16_t index);
// One command of the current candidate's turn: 0 when the turn is over,
// 1 after the information view, -1 when nothing was done.
int16_t player_command();
// Whether the quit question's answer (as kbd_getch gives it) ends the
// game.
bool quit_answered_yes(char answer);

// The title, and the Wait, Days and File settings; returns on Enter, ends
// the run with status 1 on Esc.
void start_screen();
