// Opening a file for reading as DOS did: only a file of the disk opens; a
// folder, a device or a pipe fails to open, as a folder did on the PC.
#pragma once

#include <cstdio>

// The file at path opened for reading in binary, or nullptr when there is
// no regular file there (or it cannot be read). Never waits for a writer.
std::FILE* dos_open_read(const char* path);

// Whether something that is no regular file (a folder, a pipe, a device)
// is at path, looked at without opening it: under node an open waits for
// a pipe's writer even when told not to, so a pipe must not be opened at
// all. False when nothing is there.
bool not_a_regular_file(const char* path);
