/*
 * Builds the BIOS keyboard word for a decoded key press. Characters get their scan code from the
 * keyboard rows and their Ctrl or Alt word from the exception list. Other keys come from the
 * special-word table, and keyWordOfChar feeds a code page 437 byte back through keyOfByte.
 */
#include "input/bios_keys.hpp"

#include "input/key_tables.hpp"
#include "input/terminal_decoder.hpp"
#include "platform/cp437.hpp"

namespace qz::input {
namespace {

const ModifiedCharWords* modifiedWordsOf(char c) {
  for (const auto& m : modifiedCharWords())
    if (m.ch == c) return &m;
  return nullptr;
}

// Ctrl+c: 'c' sits at index 3 of the row starting at 2Bh, so its scan code is 2Eh and its word
// 2E03h; a character with no scan code yields 0.
std::uint16_t charWord(char32_t ch, std::uint8_t mods) {
  if (ch >= 0x80) {
    // A character beyond ASCII arrives as a PC would type it with Alt and the keypad:
    // scan code 0 and its code page 437 byte.
    if (mods & (kCtrl | kAlt)) return 0;
    auto b = platform::unicodeToCp437(ch);
    return b ? *b : 0;
  }
  char c = static_cast<char>(ch);
  std::uint8_t scan = scanCodeOf(c);
  if (scan == 0) return 0;
  const ModifiedCharWords* special = modifiedWordsOf(c);
  if (mods & kAlt) {
    if (special && special->alt) return special->alt;
    return static_cast<std::uint16_t>(scan << 8);
  }
  if (mods & kCtrl) {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(scan << 8 | (c - 'a' + 1));
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint16_t>(scan << 8 | (c - 'A' + 1));
    return special ? special->ctrl : 0;
  }
  return static_cast<std::uint16_t>(scan << 8 | static_cast<std::uint8_t>(c));
}

}  // namespace

std::uint8_t scanCodeOf(char c) {
  for (const auto& row : scanRows()) {
    auto p = row.plain.find(c);
    // Both shift states share one index, so 'a' and 'A' both give scan code 1Eh.
    if (p == std::string_view::npos) p = row.shifted.find(c);
    if (p != std::string_view::npos) return static_cast<std::uint8_t>(row.firstScan + p);
  }
  return 0;
}

std::uint16_t biosKeyWord(const KeyPress& key) {
  if (key.key == Key::Char) return charWord(key.ch, key.mods);
  for (const auto& s : specialWords()) {
    if (s.key != key.key) continue;
    // Alt outranks Ctrl, which outranks Shift, when several are held.
    if (key.mods & kAlt) return s.alt;
    if (key.mods & kCtrl) return s.ctrl;
    if (key.mods & kShift) return s.shift;
    return s.plain;
  }
  return 0;
}

std::uint16_t keyWordOfChar(std::uint8_t cp437) {
  if (cp437 >= 0x80) return cp437;
  return biosKeyWord(keyOfByte(cp437));
}

}  // namespace qz::input
