// Turning the bytes a terminal sends into the PC's key values (scan code of
// set 1 in the high byte, character in the low byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace host {

// Reads the terminal's byte stream: plain characters, control characters,
// UTF-8, and the escape sequences of the xterm family, the VT220, the Linux
// console and rxvt (normal and application modes of the cursor keys and the
// keypad, with xterm's modifier parameters).
//
// A lone Esc cannot be told from the start of a sequence until some time
// has passed with nothing after it: feed() then holds it back
// (escape_pending()), and the caller calls flush() once that time is up.
// An Esc followed by anything but "[" or "O" is an Esc of its own; there
// are no Alt combinations, so a quick Esc before a letter is never lost.
class key_decoder {
public:
    // Decodes what it can of bytes (after what was held back) into keys.
    void feed(const char* bytes, size_t n, std::deque<uint16_t>& keys);
    void feed(const std::string& bytes, std::deque<uint16_t>& keys) { feed(bytes.data(), bytes.size(), keys); }
    // Something is held back waiting for the rest of a sequence.
    bool escape_pending() const { return !held_.empty(); }
    // Nothing more came: what is held back is taken as typed (a lone Esc
    // becomes the Esc key; a cut-off sequence is dropped).
    void flush(std::deque<uint16_t>& keys);

private:
    std::string held_;
};

// The key value of one Unicode character typed (0 when the PC keyboard has
// no such key or character): printable ASCII with its US scan code, the
// controls as Ctrl with a key (Backspace for both 8 and 127, Enter for 13,
// Ctrl+Enter for 10), the rest of code page 437 with scan code 0.
uint16_t key_for_code_point(char32_t c);

}  // namespace host
