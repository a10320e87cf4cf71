#pragma once
// Text attributes of the PC's screen as terminal styles (SGR). Colour attributes use the
// 16 colours in BIOS order, red and blue swapped to ANSI order; bright foregrounds are
// SGR 90-97, and attribute bit 7 is a bright background (SGR 100-107), as a VGA shows it
// with blinking switched off. Terminals with 8 colours get bold for a bright foreground and
// the plain background. Monochrome (mode 7) attributes show their levels as grey tones:
// 0 black, 7 light grey, 15 white, for the foreground and the background alike.

#include <cstdint>
#include <optional>
#include <string>

namespace qz::host {

enum class ColourDepth { Sixteen, Eight };

struct TermStyle {
  std::uint8_t fg = 37;  // SGR code 30-37 or 90-97
  std::uint8_t bg = 40;  // SGR code 40-47 or 100-107
  bool bold = false;
  bool underline = false;
  bool operator==(const TermStyle&) const = default;
};

// Bits 0 (blue) and 2 (red) swapped: BIOS colour order to ANSI order and back.
constexpr int swapRedBlue(int c) {
  return (c & ~5) | ((c & 1) << 2) | ((c & 4) >> 2);
}

TermStyle styleFor(std::uint8_t attr, bool monochrome, ColourDepth depth);

// The shortest SGR sequence that takes the terminal from style `from` (unknown when empty)
// to `to`; empty when nothing changes.
std::string sgrTransition(const std::optional<TermStyle>& from, const TermStyle& to);

// The nearest of the 16 BIOS colours to an RGB colour (VGA palette).
std::uint8_t nearestBiosColour(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace qz::host
