/*
 * Turns a key press into the 16-bit word a PC BIOS would return for it, with the scan code in the
 * high byte and the character in the low byte. Keys without a character of their own are looked up
 * in a table by key and modifier. Character keys take their scan code from their place on the US
 * layout and their low byte from the character or its Ctrl form. A result of 0 means the
 * combination has no word.
 */
#include "host/bios_keys.hpp"

#include <array>
#include <string_view>

#include "platform/cp437.hpp"

namespace qz::host {
namespace {

// The words of the keys without a character of their own: plain (Shift gives the same on
// these keys), with Ctrl, with Alt.
struct SpecialWords {
  Key key;
  std::uint16_t plain, shift, ctrl, alt;
};

// Searched linearly by biosKeyWord; an entry of 0, such as Alt with Begin, makes that combination
// give no word.
constexpr std::array<SpecialWords, 27> kSpecial = {{
    {Key::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {Key::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {Key::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {Key::Escape, 0x011B, 0x011B, 0x011B, 0x0100},
    {Key::Up, 0x4800, 0x4800, 0x8D00, 0x9800},
    {Key::Down, 0x5000, 0x5000, 0x9100, 0xA000},
    {Key::Left, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {Key::Right, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {Key::Home, 0x4700, 0x4700, 0x7700, 0x9700},
    {Key::End, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {Key::PageUp, 0x4900, 0x4900, 0x8400, 0x9900},
    {Key::PageDown, 0x5100, 0x5100, 0x7600, 0xA100},
    {Key::Insert, 0x5200, 0x5200, 0x9200, 0xA200},
    {Key::Delete, 0x5300, 0x5300, 0x9300, 0xA300},
    {Key::Begin, 0x4C00, 0x4C00, 0x8F00, 0x0000},
    {Key::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {Key::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {Key::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {Key::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {Key::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {Key::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {Key::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {Key::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {Key::F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {Key::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {Key::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {Key::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
}};

// Scan codes of the US keyboard's character keys, by the character in either shift state.
std::uint8_t scanOf(char c) {
  // Each row lists its keys in scan-code order, so a character's scan code is its row's first code
  // plus its index: 'w' is index 1 in the second row, giving 0x10 + 1 = 0x11.
  constexpr std::string_view kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                        "\\zxcvbnm,./"};
  constexpr std::string_view kShiftedRows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                               "|ZXCVBNM<>?"};
  constexpr std::uint8_t kFirstScan[] = {0x02, 0x10, 0x1E, 0x2B};
  if (c == ' ') return 0x39;
  for (int r = 0; r < 4; ++r) {
    auto p = kRows[r].find(c);
    if (p == std::string_view::npos) p = kShiftedRows[r].find(c);
    if (p != std::string_view::npos) return static_cast<std::uint8_t>(kFirstScan[r] + p);
  }
  // Control characters and anything else outside these rows have no scan code, so charWord drops
  // them.
  return 0;
}

std::uint16_t charWord(char32_t ch, std::uint8_t mods) {
  if (ch >= 0x80) {
    // A character beyond ASCII arrives as a PC would type it with Alt and the keypad:
    // scan code 0 and its code page 437 byte.
    if (mods & (kCtrl | kAlt)) return 0;
    // A character with no code page 437 byte gives 0 and is dropped; otherwise the word is the
    // byte alone.
    auto b = platform::unicodeToCp437(ch);
    return b ? *b : 0;
  }
  char c = static_cast<char>(ch);
  std::uint8_t scan = scanOf(c);
  if (scan == 0) return 0;
  if (mods & kAlt) {
    if (c == ' ') return 0x3920;
    // Alt with a digit gives scan code 0x77 plus the digit and no character, with '0' taking 0x81:
    // Alt+1 is 0x7800.
    if (c >= '0' && c <= '9')
      return static_cast<std::uint16_t>((c == '0' ? 0x81 : 0x77 + (c - '0')) << 8);
    if (c == '-' || c == '_') return 0x8200;
    if (c == '=' || c == '+') return 0x8300;
    // Every other Alt combination keeps only the key's scan code, with character byte 0.
    return static_cast<std::uint16_t>(scan << 8);
  }
  if (mods & kCtrl) {
    // Ctrl with a letter of either case gives the letter's place in the alphabet as the character:
    // Ctrl+c is scan 0x2E with 3, so 0x2E03.
    if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(scan << 8 | (c - 'a' + 1));
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(scan << 8 | (c - 'A' + 1));
    switch (c) {
      case ' ':
        return 0x3920;
      case '2':
      case '@':
        return 0x0300;
      case '6':
      case '^':
        return 0x071E;
      case '-':
      case '_':
        return 0x0C1F;
      case '[':
        return 0x1A1B;
      case ']':
        return 0x1B1D;
      case '\\':
        return 0x2B1C;
      default:
        return 0;
    }
  }
  // Shift needs no handling here, because the character already is the shifted one and both forms
  // share a scan code.
  return static_cast<std::uint16_t>(scan << 8 | static_cast<std::uint8_t>(c));
}

}  // namespace

std::uint16_t biosKeyWord(const KeyPress& key) {
  if (key.key == Key::Char) return charWord(key.ch, key.mods);
  for (const auto& s : kSpecial) {
    if (s.key != key.key) continue;
    // Alt wins over Ctrl, and Ctrl over Shift, when several are held.
    if (key.mods & kAlt) return s.alt;
    if (key.mods & kCtrl) return s.ctrl;
    if (key.mods & kShift) return s.shift;
    return s.plain;
  }
  return 0;
}

}  // namespace qz::host
