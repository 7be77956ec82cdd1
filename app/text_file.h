// Reading a whole text file (a keys file, a recording, the settings file)
// into memory, up to a size no real one comes near, so that a file without
// an end (a device) cannot hold the game.
#pragma once

#include <cstddef>
#include <string>

namespace app {

enum class text_file_read { ok, not_opened, too_large, failed };

// Reads the file at path into text. After not_opened, errno says why.
// With regular_only, anything but a regular file is not opened (a folder:
// EISDIR, a pipe or a device: ENODEV), and a pipe is never waited on.
text_file_read read_text_file(const std::string& path, size_t limit, std::string& text, bool regular_only = false);

}  // namespace app
