#pragma once
// The BIOS keyboard word (scan code high, character low) that a key press gives on a PC
// with a US keyboard.

#include <cstdint>

#include "host/input_event.hpp"

namespace qz::host {

// 0 when the PC has no word for the combination (such as Ctrl+5); the key is then dropped.
std::uint16_t biosKeyWord(const KeyPress& key);

}  // namespace qz::host
