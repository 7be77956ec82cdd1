// Opening a file for reading as DOS did: only a file of the disk opens; a
// folder, a device or a pipe fails to open, as a folder did on the PC.
#pragma once

#include <cstdio>

// The file at path opened for reading in binary, or nullptr when there is
// no regular file there (or it cannot be read), with errno saying why (a
// folder: EISDIR, a pipe or a device: ENODEV). Never waits for a writer.
std::FILE* dos_open_read(const char* path);
