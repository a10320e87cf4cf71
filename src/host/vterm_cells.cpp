#include "host/vterm_cells.hpp"

#include <utility>

#include "host/terminal_style.hpp"
#include "platform/cp437.hpp"

namespace qz::host {
namespace {

// A colour as one of the 16 BIOS colours, or -1 for the default.
int biosColour(VTermColor colour, bool foreground, const VTermScreen* screen) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16)
    return swapRedBlue(colour.indexed.idx & 7) | (colour.indexed.idx & 8);
  if (VTERM_COLOR_IS_INDEXED(&colour)) vterm_screen_convert_color_to_rgb(screen, &colour);
  return nearestBiosColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

}  // namespace

std::uint8_t cp437ForChild(char32_t ch) {
  if (ch == 0) return ' ';
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  if (auto b = platform::unicodeToCp437(ch); b && *b != 0) return *b;
  switch (ch) {  // look-alikes for what programs commonly print in UTF-8
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x2032:
      return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
      return '"';
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212:
      return '-';
    case 0x2026:
      return 0xFA;  // middle dot for an ellipsis
    case 0x00D7:
      return 'x';
    case 0x2713:
    case 0x2714:
      return 0xFB;  // check mark as the square root sign
    default:
      return '?';
  }
}

DosCell dosCellOf(const VTermScreenCell& cell, const VTermScreen* screen) {
  DosCell out;
  std::uint32_t c = cell.chars[0];
  if (c == static_cast<std::uint32_t>(-1))
    out.ch = ' ';  // right half of a wide character
  else if (cell.width > 1)
    out.ch = '?';
  else
    out.ch = cp437ForChild(c);

  int fg = biosColour(cell.fg, true, screen);
  int bg = biosColour(cell.bg, false, screen);
  if (fg < 0) fg = 7;
  if (bg < 0) bg = 0;
  if (cell.attrs.bold && fg < 8) fg |= 8;
  if (cell.attrs.reverse) std::swap(fg, bg);
  out.attr = static_cast<std::uint8_t>(fg | (bg << 4));
  return out;
}

}  // namespace qz::host
