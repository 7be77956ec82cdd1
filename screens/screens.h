// What a person sees and types: the set-up screen, the input widgets, the
// turn menu with the candidate panel, and the start screen.
#pragma once

#include <cstdint>

void setup_candidates();

int16_t menu_select(int col, int row, int last, int step);
int16_t enter_number(int16_t min, int16_t max);
int16_t read_line(char* buffer);

void show_candidate_panel(int16_t index);
int16_t player_command();

void start_screen();
