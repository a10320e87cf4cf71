#include <string>
#include <string_view>

#include "ui/draw.hpp"

namespace qz {

namespace {

// The emblem is kept as a readable ASCII drawing and turned into code page 437 line
// characters when drawn:  r ┌   7 ┐   L └   J ┘   - ─   | │   # ░
std::string lineArt(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size());
  for (char c : pattern) {
    switch (c) {
      case 'r': out += '\xDA'; break;
      case '7': out += '\xBF'; break;
      case 'L': out += '\xC0'; break;
      case 'J': out += '\xD9'; break;
      case '-': out += '\xC4'; break;
      case '|': out += '\xB3'; break;
      case '#': out += '\xB0'; break;
      default: out += c; break;
    }
  }
  return out;
}

struct EmblemPiece {
  int dx, dy;
  std::string_view pattern;
};

// clang-format off
constexpr EmblemPiece kEmblem[] = {
    {8, 0,  "r--------7"},
    {25, 0, "r--------------7"},
    {3, 1,  "r----J #######L---7r--J #############L-------7"},
    {0, 2,  "r--J ################LJ ########################L----7"},
    {0, 3,  "|r----------7 ##############r------------------------J"},
    {0, 4,  "LJ"},
    {12, 4, "L----7 ####r----J"},
    {17, 5, "L--7 rJ"},
    {20, 6, "|rJ"},
    {20, 7, "LJ"},
};
// clang-format on

}  // namespace

void drawEmblem(Shell& sh, int x, int y, int fg, int bg) {
  for (const auto& piece : kEmblem) {
    writeAt(sh, x + piece.dx, y + piece.dy, lineArt(piece.pattern), fg, bg);
  }
}

}  // namespace qz
