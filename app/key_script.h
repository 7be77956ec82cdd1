// The key-script notation: a character types itself on a US keyboard,
// <Name> is a named key, <xHHHH> any 16-bit key value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Appends the keys of a script. Line breaks are skipped when in_file.
// With ends, the offset in script just after each key is appended there.
// Returns false with a reason in error on a malformed script.
bool parse_key_script(std::string_view script, bool in_file, std::vector<uint16_t>& keys, std::string& error,
                      std::vector<size_t>* ends = nullptr);

// Reads a keys file or a recording whole, refusing one larger than any
// script comes near (a device without an end cannot hold the game).
bool read_script_file(const std::string& path, std::string& text, std::string& error);

// One key in the notation, as parse_key_script reads it back.
std::string format_key(uint16_t key);

}  // namespace app
