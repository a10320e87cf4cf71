#pragma once
// Keys of the window: an SDL key press (its scan code, so the position on the keyboard
// counts, as on a PC with a US keyboard) becomes the key press the child console encodes
// and the BIOS key word the program reads, with the scan code the PC gives, including
// what a terminal cannot send: Alt with F-keys, Ctrl with arrows, the keypad's keys.

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <optional>

#include "input/key_event.hpp"

namespace qz::window {

struct WindowKey {
  input::KeyPress press;  // for a child program's console
  std::uint16_t word;     // for the BIOS keyboard buffer (0: the PC gives none)
};

// Nothing for keys without a meaning of their own (Shift, Ctrl, Alt, the lock keys).
std::optional<WindowKey> keyOf(SDL_Scancode scancode, std::uint16_t sdlMods);

// The BIOS shift flags (byte 17h of the BIOS data area): right Shift, left Shift, Ctrl,
// Alt, Scroll, Num and Caps Lock.
std::uint8_t shiftFlagsOf(std::uint16_t sdlMods);

// Ctrl+Break (Ctrl with Pause/Break).
bool isCtrlBreak(SDL_Scancode scancode, std::uint16_t sdlMods);

}  // namespace qz::window
