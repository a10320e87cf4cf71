#pragma once
// A cell of libvterm's screen as the PC's text screen holds it: a code page 437 character
// and a DOS attribute. Default colours are light grey on black, palette colours keep their
// place with red and blue swapped, other colours become the nearest of the 16; bold
// brightens the foreground, reverse swaps the colours, a bright background sets bit 7.
// Characters without a code page 437 form fall back to a look-alike or '?'; a wide
// character shows as '?' followed by a blank.

#include <cstdint>

#include <vterm.h>

namespace qz::host {

struct DosCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const DosCell&) const = default;
};

DosCell dosCellOf(const VTermScreenCell& cell, const VTermScreen* screen);

// The code page 437 byte for a character a child prints.
std::uint8_t cp437ForChild(char32_t ch);

}  // namespace qz::host
