// Reading a whole file into memory (a keys file, a recording, the settings
// file, the picture file, a tool's input), up to a size given, so that a
// file without an end (a device) cannot hold the program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

enum class whole_file_read { ok, not_opened, too_large, failed };

// Reads the file at path into bytes. After not_opened, errno says why;
// after failed, bytes holds what was read before the failure. With
// regular_only, anything but a regular file is not opened (a folder:
// EISDIR, a pipe or a device: ENODEV) and a pipe is never waited on, as
// dos_open_read has it; else a pipe or a device is read as it stands.
whole_file_read read_whole_file(const std::string& path, size_t limit, std::string& bytes, bool regular_only);

// Reads what is left of an open file into bytes, as read_whole_file does.
whole_file_read read_whole_stream(std::FILE* in, size_t limit, std::string& bytes);
