#pragma once
// What the user's input means, independent of where it came from: key presses with their
// modifiers and mouse reports in screen cells. bios_keys turns a key press into a BIOS key
// word; the child console hands it to libvterm's keyboard encoder.

#include <cstdint>

namespace qz::input {

enum class Key : std::uint8_t {
  None,
  Char,  // a character (ch); Ctrl+letter arrives as the lower-case letter with kCtrl
  Enter,
  Tab,
  Backspace,
  Escape,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Begin,  // the keypad's centre key
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

// Modifier bits, the same values libvterm uses.
enum : std::uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };

struct KeyPress {
  Key key = Key::None;
  char32_t ch = 0;  // for Key::Char
  std::uint8_t mods = 0;
  bool operator==(const KeyPress&) const = default;
};

struct MouseReport {
  enum Kind : std::uint8_t { Press, Release, Motion, Wheel } kind = Motion;
  // 0 left, 1 centre, 2 right; -1 for motion with none of them held and for a release
  // that does not say which.
  int button = 0;
  int col = 0;  // 0-based screen cell, never negative
  int row = 0;
  bool operator==(const MouseReport&) const = default;
};

struct InputEvent {
  enum Type : std::uint8_t { KeyEvent, MouseEvent } type = KeyEvent;
  KeyPress key;
  MouseReport mouse;
};

}  // namespace qz::input
