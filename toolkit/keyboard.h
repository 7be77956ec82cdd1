// The keyboard: one queue of 16-bit key presses, scan code in the high
// byte and character in the low byte.
#pragma once

#include <cstdint>

// Waits for the next character; a key without one (an arrow, a function
// key) comes out as its scan code. Never returns 0.
char kbd_getch();
// The character kbd_getch gives for a key press: its character, else its
// scan code (Shift+F6, scan 89, reads as 'Y'); 0 for neither, which
// kbd_getch passes over to read the next key.
char kbd_getch_value(uint16_t key);
// Waits for the next key press and returns it whole.
uint16_t kbd_read();
// Puts a key press at the end of the queue (type-ahead).
void kbd_push(uint16_t key);
