#include "host/terminal_style.hpp"

#include <array>
#include <limits>
#include <vector>

namespace qz::host {

TermStyle styleFor(std::uint8_t attr, bool monochrome, ColourDepth depth) {
  TermStyle s;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x0F;  // bit 7 is the bright background
  if (monochrome) {
    // Mode 7's levels as the screen's grey scale: 0 black, 7 light grey, 15 white, each
    // nibble on its own (so 15 on 7 is white on light grey); 8 is dark grey, and the other
    // low levels count as light grey, the higher ones as white.
    auto level = [](int v) { return (v & 7) == 0 ? (v & 8) : (v & 8) ? 15 : 7; };
    fg = level(fg);
    bg = level(bg);
  }
  int fgAnsi = swapRedBlue(fg & 7), bgAnsi = swapRedBlue(bg & 7);
  if (depth == ColourDepth::Eight) {
    s.fg = static_cast<std::uint8_t>(30 + fgAnsi);
    s.bold = (fg & 8) != 0;
    s.bg = static_cast<std::uint8_t>(40 + bgAnsi);
  } else {
    s.fg = static_cast<std::uint8_t>(((fg & 8) ? 90 : 30) + fgAnsi);
    s.bg = static_cast<std::uint8_t>(((bg & 8) ? 100 : 40) + bgAnsi);
  }
  return s;
}

namespace {

std::string sequence(const std::vector<int>& params) {
  std::string out = "\x1b[";
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i) out += ';';
    out += std::to_string(params[i]);
  }
  out += 'm';
  return out;
}

}  // namespace

std::string sgrTransition(const std::optional<TermStyle>& from, const TermStyle& to) {
  std::vector<int> full = {0};
  if (to.bold) full.push_back(1);
  if (to.underline) full.push_back(4);
  full.push_back(to.fg);
  full.push_back(to.bg);
  if (!from) return sequence(full);
  if (*from == to) return {};
  std::vector<int> delta;
  if (from->bold != to.bold) delta.push_back(to.bold ? 1 : 22);
  if (from->underline != to.underline) delta.push_back(to.underline ? 4 : 24);
  if (from->fg != to.fg) delta.push_back(to.fg);
  if (from->bg != to.bg) delta.push_back(to.bg);
  std::string a = sequence(delta), b = sequence(full);
  return a.size() <= b.size() ? a : b;
}

std::uint8_t nearestBiosColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // The VGA text palette in BIOS order.
  static constexpr std::array<std::array<int, 3>, 16> kPalette = {{
      {0, 0, 0},
      {0, 0, 170},
      {0, 170, 0},
      {0, 170, 170},
      {170, 0, 0},
      {170, 0, 170},
      {170, 85, 0},
      {170, 170, 170},
      {85, 85, 85},
      {85, 85, 255},
      {85, 255, 85},
      {85, 255, 255},
      {255, 85, 85},
      {255, 85, 255},
      {255, 255, 85},
      {255, 255, 255},
  }};
  int best = 0;
  long bestDist = std::numeric_limits<long>::max();
  for (int i = 0; i < 16; ++i) {
    long dr = r - kPalette[static_cast<std::size_t>(i)][0];
    long dg = g - kPalette[static_cast<std::size_t>(i)][1];
    long db = b - kPalette[static_cast<std::size_t>(i)][2];
    // Weighted for the eye's greater sensitivity to green.
    long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace qz::host
