#pragma once
// The BIOS keyboard word (scan code high, character low) that a key press gives on a PC
// with a US keyboard.

#include <cstdint>

#include "input/key_event.hpp"

namespace qz::input {

// 0 when the PC has no word for the combination (such as Ctrl+5); the key is then dropped.
std::uint16_t biosKeyWord(const KeyPress& key);

// The scan code of a character key of the US keyboard, in either shift state; 0 for none.
std::uint8_t scanCodeOf(char c);

// The word of a code page 437 character typed as it stands: a control character as the
// key that sends it (0Dh Enter, 1Bh Esc, 01h Ctrl+A), a character beyond ASCII with scan
// code 0 as a PC gives it when typed with Alt and the keypad.
std::uint16_t keyWordOfChar(std::uint8_t cp437);

}  // namespace qz::input
