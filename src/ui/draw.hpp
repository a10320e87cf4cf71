#pragma once
// Drawing into video memory: text, boxes, frames, shadows, centred text, the emblem and
// the custom glyphs. Coordinates are 1-based; everything is clipped to the screen.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/shell.hpp"
#include "core/upper_case.hpp"

namespace qz {

void writeAt(Shell& sh, int column, int row, std::string_view text, int fg, int bg);
void writeAtDirect(Shell& sh, int column, int row, std::string_view text, int fg, int bg);
void fillBox(Shell& sh, int x1, int y1, int x2, int y2, char ch, int fg, int bg);
void drawFrame(Shell& sh, int x1, int y1, int x2, int y2, int fg, int bg);
void drawShadow(Shell& sh, int colour, int x1, int y1, int x2, int y2);
void writeCentred(Shell& sh, int row, std::string_view text, int fg, int bg);
void writeCentredLine(Shell& sh, std::string_view text);
void writeCentredLineBright(Shell& sh, std::string_view text);
void setColours(Shell& sh, int fg, int bg);
std::uint16_t readCell(Shell& sh, int row, int column);
void drawEmblem(Shell& sh, int x, int y, int fg, int bg);
void setCustomGlyphs(Shell& sh, bool load);

// The two user glyphs (16 rows each) at codes 11h and 12h.
extern const std::uint8_t kCustomGlyphs[2][16];

}  // namespace qz
