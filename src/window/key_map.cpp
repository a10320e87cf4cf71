/*
 * Turns an SDL key event into what the rest of the program needs: a key press for a child's
 * console and a 16-bit BIOS key word. keyOf searches four tables in turn (character keys, named
 * keys, the keypad, the keypad operators) and stops at the first scan-code match; a scan code in
 * none of them gives nothing. Modifiers come from SDL's modifier mask, which shiftFlagsOf and
 * isCtrlBreak read as well for the BIOS shift byte and the break check.
 */
#include "window/key_map.hpp"

#include <array>

#include "input/bios_keys.hpp"

namespace qz::window {
namespace {

using input::Key;

// The US keyboard's character keys: SDL scan code, character, with Shift.
struct CharKey {
  SDL_Scancode scancode;
  // The character without and with Shift; in keyOf the letters also flip with Caps Lock.
  char plain, shifted;
};

constexpr std::array<CharKey, 47> kCharKeys = {{
    {SDL_SCANCODE_1, '1', '!'},           {SDL_SCANCODE_2, '2', '@'},
    {SDL_SCANCODE_3, '3', '#'},           {SDL_SCANCODE_4, '4', '$'},
    {SDL_SCANCODE_5, '5', '%'},           {SDL_SCANCODE_6, '6', '^'},
    {SDL_SCANCODE_7, '7', '&'},           {SDL_SCANCODE_8, '8', '*'},
    {SDL_SCANCODE_9, '9', '('},           {SDL_SCANCODE_0, '0', ')'},
    {SDL_SCANCODE_MINUS, '-', '_'},       {SDL_SCANCODE_EQUALS, '=', '+'},
    {SDL_SCANCODE_Q, 'q', 'Q'},           {SDL_SCANCODE_W, 'w', 'W'},
    {SDL_SCANCODE_E, 'e', 'E'},           {SDL_SCANCODE_R, 'r', 'R'},
    {SDL_SCANCODE_T, 't', 'T'},           {SDL_SCANCODE_Y, 'y', 'Y'},
    {SDL_SCANCODE_U, 'u', 'U'},           {SDL_SCANCODE_I, 'i', 'I'},
    {SDL_SCANCODE_O, 'o', 'O'},           {SDL_SCANCODE_P, 'p', 'P'},
    {SDL_SCANCODE_LEFTBRACKET, '[', '{'}, {SDL_SCANCODE_RIGHTBRACKET, ']', '}'},
    {SDL_SCANCODE_A, 'a', 'A'},           {SDL_SCANCODE_S, 's', 'S'},
    {SDL_SCANCODE_D, 'd', 'D'},           {SDL_SCANCODE_F, 'f', 'F'},
    {SDL_SCANCODE_G, 'g', 'G'},           {SDL_SCANCODE_H, 'h', 'H'},
    {SDL_SCANCODE_J, 'j', 'J'},           {SDL_SCANCODE_K, 'k', 'K'},
    {SDL_SCANCODE_L, 'l', 'L'},           {SDL_SCANCODE_SEMICOLON, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, '\'', '"'}, {SDL_SCANCODE_GRAVE, '`', '~'},
    {SDL_SCANCODE_BACKSLASH, '\\', '|'},  {SDL_SCANCODE_Z, 'z', 'Z'},
    {SDL_SCANCODE_X, 'x', 'X'},           {SDL_SCANCODE_C, 'c', 'C'},
    {SDL_SCANCODE_V, 'v', 'V'},           {SDL_SCANCODE_B, 'b', 'B'},
    {SDL_SCANCODE_N, 'n', 'N'},           {SDL_SCANCODE_M, 'm', 'M'},
    {SDL_SCANCODE_COMMA, ',', '<'},       {SDL_SCANCODE_PERIOD, '.', '>'},
    {SDL_SCANCODE_SLASH, '/', '?'},
}};

struct NamedKey {
  SDL_Scancode scancode;
  Key key;
};

// The keypad's Enter gives the same key as Return, and the space bar is listed with Key::Char and
// handled apart in keyOf.
constexpr std::array<NamedKey, 28> kNamedKeys = {{
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_F1, Key::F1},
    {SDL_SCANCODE_F2, Key::F2},
    {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4},
    {SDL_SCANCODE_F5, Key::F5},
    {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7},
    {SDL_SCANCODE_F8, Key::F8},
    {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10},
    {SDL_SCANCODE_F11, Key::F11},
    {SDL_SCANCODE_F12, Key::F12},
    {SDL_SCANCODE_SPACE, Key::Char},
    {SDL_SCANCODE_KP_ENTER, Key::Enter},
}};

// The keypad: the key it is without Num Lock, its character with it, and its PC scan code.
struct KeypadKey {
  SDL_Scancode scancode;
  Key key;
  char digit;
  std::uint8_t scan;
};

constexpr std::array<KeypadKey, 11> kKeypad = {{
    {SDL_SCANCODE_KP_7, Key::Home, '7', 0x47},
    {SDL_SCANCODE_KP_8, Key::Up, '8', 0x48},
    {SDL_SCANCODE_KP_9, Key::PageUp, '9', 0x49},
    {SDL_SCANCODE_KP_4, Key::Left, '4', 0x4B},
    {SDL_SCANCODE_KP_5, Key::Begin, '5', 0x4C},
    {SDL_SCANCODE_KP_6, Key::Right, '6', 0x4D},
    {SDL_SCANCODE_KP_1, Key::End, '1', 0x4F},
    {SDL_SCANCODE_KP_2, Key::Down, '2', 0x50},
    {SDL_SCANCODE_KP_3, Key::PageDown, '3', 0x51},
    {SDL_SCANCODE_KP_0, Key::Insert, '0', 0x52},
    {SDL_SCANCODE_KP_PERIOD, Key::Delete, '.', 0x53},
}};

// The keypad's operator keys: character and scan code.
struct KeypadOperator {
  SDL_Scancode scancode;
  char ch;
  std::uint8_t scan;
};

constexpr std::array<KeypadOperator, 4> kKeypadOperators = {{
    {SDL_SCANCODE_KP_DIVIDE, '/', 0x35},
    {SDL_SCANCODE_KP_MULTIPLY, '*', 0x37},
    {SDL_SCANCODE_KP_MINUS, '-', 0x4A},
    {SDL_SCANCODE_KP_PLUS, '+', 0x4E},
}};

// Left and right keys count alike, since SDL's combined masks are tested.
std::uint8_t modsOf(std::uint16_t sdlMods) {
  std::uint8_t mods = 0;
  if (sdlMods & KMOD_SHIFT) mods |= input::kShift;
  if (sdlMods & KMOD_ALT) mods |= input::kAlt;
  if (sdlMods & KMOD_CTRL) mods |= input::kCtrl;
  return mods;
}

// The word comes from input::biosKeyWord for the same press, so console and BIOS see one key.
WindowKey withBiosWord(const input::KeyPress& press) {
  return {press, input::biosKeyWord(press)};
}

std::optional<WindowKey> keypadKey(const KeypadKey& k, std::uint16_t sdlMods) {
  const std::uint8_t mods = modsOf(sdlMods);
  // Num Lock gives the digit, Shift reverses it, as on the PC.
  const bool digits = ((sdlMods & KMOD_NUM) != 0) != ((sdlMods & KMOD_SHIFT) != 0);
  // Ctrl or Alt selects the key rather than the digit.
  if (digits && !(mods & (input::kCtrl | input::kAlt))) {
    input::KeyPress press{Key::Char, static_cast<char32_t>(k.digit), 0};
    // The word puts the PC scan code above the digit, so KP_7 gives 4737h.
    return WindowKey{press, static_cast<std::uint16_t>(k.scan << 8 | k.digit)};
  }
  // Shift is dropped here because in this branch it only served to reverse Num Lock.
  input::KeyPress press{k.key, 0, static_cast<std::uint8_t>(mods & ~input::kShift)};
  // Without Num Lock the keypad gives the grey keys' words; its centre key gives 4C00h.
  return withBiosWord(press);
}

}  // namespace

std::optional<WindowKey> keyOf(SDL_Scancode scancode, std::uint16_t sdlMods) {
  const std::uint8_t mods = modsOf(sdlMods);
  for (const auto& k : kCharKeys) {
    if (k.scancode != scancode) continue;
    bool shifted = (mods & input::kShift) != 0;
    // Caps Lock turns the letters only.
    if ((sdlMods & KMOD_CAPS) && k.plain >= 'a' && k.plain <= 'z') shifted = !shifted;
    // Caps Lock with Shift gives lower case: Shift+A with Caps Lock on gives 'a'.
    const char c = shifted ? k.shifted : k.plain;
    // Shift leaves the modifiers because the character already carries it: Shift+1 gives '!' with
    // no Shift flag, while Ctrl and Alt stay.
    input::KeyPress press{Key::Char, static_cast<char32_t>(c),
                          static_cast<std::uint8_t>(mods & ~input::kShift)};
    return withBiosWord(press);
  }
  for (const auto& k : kNamedKeys) {
    if (k.scancode != scancode) continue;
    if (k.key == Key::Char) {  // the space bar
      // Space drops Shift like the character keys; the other named keys keep every modifier, so
      // Shift+Tab reaches biosKeyWord with Shift.
      return withBiosWord(
          input::KeyPress{Key::Char, U' ', static_cast<std::uint8_t>(mods & ~input::kShift)});
    }
    return withBiosWord(input::KeyPress{k.key, 0, mods});
  }
  for (const auto& k : kKeypad) {
    if (k.scancode == scancode) return keypadKey(k, sdlMods);
  }
  for (const auto& k : kKeypadOperators) {
    if (k.scancode != scancode) continue;
    // Operator keys ignore every modifier and Num Lock: KP_PLUS gives '+' with word 4E2Bh.
    input::KeyPress press{Key::Char, static_cast<char32_t>(k.ch), 0};
    return WindowKey{press, static_cast<std::uint16_t>(k.scan << 8 | k.ch)};
  }
  // Shift, Ctrl, Alt and the lock keys end here, as does any other scan code missing from the
  // tables.
  return std::nullopt;
}

std::uint8_t shiftFlagsOf(std::uint16_t sdlMods) {
  std::uint8_t flags = 0;
  // Bits follow the BIOS byte from bit 0 up; Left Shift with Num Lock on gives 22h.
  if (sdlMods & KMOD_RSHIFT) flags |= 0x01;
  if (sdlMods & KMOD_LSHIFT) flags |= 0x02;
  if (sdlMods & KMOD_CTRL) flags |= 0x04;
  if (sdlMods & KMOD_ALT) flags |= 0x08;
  if (sdlMods & KMOD_SCROLL) flags |= 0x10;
  if (sdlMods & KMOD_NUM) flags |= 0x20;
  if (sdlMods & KMOD_CAPS) flags |= 0x40;
  return flags;
}

bool isCtrlBreak(SDL_Scancode scancode, std::uint16_t sdlMods) {
  // Either Pause or SDL's Cancel scan code counts, with Ctrl on either side.
  return (sdlMods & KMOD_CTRL) &&
         (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_CANCEL);
}

}  // namespace qz::window
