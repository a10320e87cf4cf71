/*
 * Draws a fixed emblem as rows of text, each written at its own offset from the given origin,
 * after its ASCII placeholders are swapped for line-drawing characters.
 */
#include <string>
#include <string_view>
#include <utility>

#include "ui/draw.hpp"

namespace qz {

namespace {

// The emblem is kept as a readable ASCII drawing and turned into code page 437 line
// characters when drawn.
constexpr std::pair<char, char> kLineChars[] = {
    {'r', '\xDA'},  // ┌
    {'7', '\xBF'},  // ┐
    {'L', '\xC0'},  // └
    {'J', '\xD9'},  // ┘
    {'-', '\xC4'},  // ─
    {'|', '\xB3'},  // │
    {'#', '\xB0'},  // ░
};

// Each character found in kLineChars is replaced and any other character, spaces included, is
// copied as it is, so the spaces are written too and cover whatever lay beneath them.
std::string lineArt(std::string_view pattern) {
  std::string out(pattern);
  for (char& c : out) {
    for (const auto& [ascii, cp437] : kLineChars) {
      if (c == ascii) {
        c = cp437;
        break;
      }
    }
  }
  return out;
}

// Offsets in columns and rows from the emblem's top-left corner passed to drawEmblem.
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
