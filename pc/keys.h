// The PC's key values as its keyboard service hands them out: the scan
// code of set 1 in the high byte, the character in the low byte (0 for a
// key without one, such as an arrow or a function key).
#pragma once

#include <cstdint>

// Scan codes of the US keyboard.
constexpr uint8_t SCAN_ESC = 1;
constexpr uint8_t SCAN_BACKSPACE = 14;
constexpr uint8_t SCAN_TAB = 15;
constexpr uint8_t SCAN_ENTER = 28;
constexpr uint8_t SCAN_SPACE = 57;
constexpr uint8_t SCAN_F1 = 59;  // F1..F10: 59..68
constexpr uint8_t SCAN_HOME = 71;
constexpr uint8_t SCAN_UP = 72;
constexpr uint8_t SCAN_PGUP = 73;
constexpr uint8_t SCAN_LEFT = 75;
constexpr uint8_t SCAN_CENTER = 76;  // keypad 5
constexpr uint8_t SCAN_RIGHT = 77;
constexpr uint8_t SCAN_END = 79;
constexpr uint8_t SCAN_DOWN = 80;
constexpr uint8_t SCAN_PGDN = 81;
constexpr uint8_t SCAN_INS = 82;
constexpr uint8_t SCAN_DEL = 83;

// Characters of the control keys.
constexpr char CH_BACKSPACE = 8;
constexpr char CH_TAB = 9;
constexpr char CH_LINE_FEED = 10;  // Ctrl+Enter
constexpr char CH_ENTER = 13;
constexpr char CH_ESC = 27;
constexpr char CH_SPACE = 32;

// A key value from its scan code and character, and the two back.
constexpr uint16_t key_value(int scan, int character) {
    return static_cast<uint16_t>(((scan & 0xFF) << 8) | (character & 0xFF));
}
constexpr int key_scan(uint16_t key) { return key >> 8; }
constexpr int key_char(uint16_t key) { return key & 0xFF; }

// The key value that typing this character gives on a US keyboard (the
// printable characters, the Ctrl+letter controls, Backspace, Tab, Enter,
// Ctrl+Enter and Esc), or 0.
uint16_t key_for_char(unsigned char c);
