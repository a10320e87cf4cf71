#pragma once
// The key maps as data: which terminal sequence names which key, and which BIOS key word a
// key gives on a PC with a US keyboard. The decoder and bios_keys only look things up here.

#include <cstdint>
#include <span>
#include <string_view>

#include "input/key_event.hpp"

namespace qz::input {

// --- Terminal sequences ------------------------------------------------------------------

// "CSI n ~" and its rxvt forms (xterm, PuTTY, rxvt, the Linux console): n names the key.
struct NumberedKey {
  int number;
  Key key;
};
std::span<const NumberedKey> tildeKeys();

// Final bytes shared by the CSI and SS3 forms ("CSI 1;5 A", "SS3 P").
struct FinalKey {
  char final;
  Key key;
};
std::span<const FinalKey> finalKeys();

// Key codes of kitty's "CSI code u" and xterm's modifyOtherKeys for keys without a
// character of their own; codes from 57344 on are kitty's private-use functional keys.
struct CodedKey {
  long code;
  Key key;
};
std::span<const CodedKey> codedKeys();

// kitty's keypad keys that type a character.
struct CodedChar {
  long code;
  char ch;
};
std::span<const CodedChar> codedKeypadChars();

// The application keypad's SS3 finals and the characters they type.
struct KeypadFinal {
  char final;
  char ch;
};
std::span<const KeypadFinal> keypadFinals();

// The arrows in the order of the rxvt finals a..d (Shift with CSI, Ctrl with SS3).
inline constexpr Key kRxvtArrows[4] = {Key::Up, Key::Down, Key::Right, Key::Left};

// --- BIOS key words ------------------------------------------------------------------------

// The words of the keys without a character of their own: plain, with Shift, Ctrl, Alt.
struct SpecialWords {
  Key key;
  std::uint16_t plain, shift, ctrl, alt;
};
std::span<const SpecialWords> specialWords();

// One row of the US keyboard's character keys: unshifted, shifted, scan code of the first.
struct ScanRow {
  std::string_view plain;
  std::string_view shifted;
  std::uint8_t firstScan;
};
std::span<const ScanRow> scanRows();

// Characters other than letters whose word with Ctrl or Alt is special. With Ctrl a letter
// gives its scan code and control character and any other character not listed nothing
// (ctrl 0: the key is dropped); with Alt a character gives its scan code alone unless
// listed here (alt 0: that default).
struct ModifiedCharWords {
  char ch;
  std::uint16_t ctrl, alt;
};
std::span<const ModifiedCharWords> modifiedCharWords();

// What Shift gives on a US keyboard for the unshifted characters.
inline constexpr std::string_view kUnshiftedChars = "1234567890-=[]\\;',./`";
inline constexpr std::string_view kShiftedChars = "!@#$%^&*()_+{}|:\"<>?~";

}  // namespace qz::input
