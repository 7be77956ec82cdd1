// The console stream's formatting of the conversions the game's text uses,
// without the C library's stream machinery.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats as vsnprintf would into out (size bytes, no terminating zero
// written) and gives the length, for a format whose conversions are all
// among %s, %c, %d and %ld, each with a '-' flag, a width and, for %s, a
// precision (digits or '*'), and %%. Gives -1, having written nothing of
// worth and taken any number of the arguments, for any other format, a
// null string or output of size bytes or more: then vsnprintf is the one
// to ask, with a copy of args as they were.
int scr_format(char* out, size_t size, const char* format, va_list args);
