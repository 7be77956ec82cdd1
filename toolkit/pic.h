// Pictures from a picture file: 16-bit little-endian words, pictures one
// after another, each a run of rows (width, pixel words) ended by a 0 word.
#pragma once

// Draws picture `index` of the file `name` (looked for as file_find says)
// with its top-left pixel at (x, y). Returns 1 when the picture was drawn to
// its end word, else 0.
int pic_show(const char* name, int index, int x, int y);
// The name of the first picture file that could not be opened since the
// machine was switched on, or nullptr.
const char* pic_missing();
// Forgets it, as the machine switched on (toolkit_reset).
void pic_reset();
