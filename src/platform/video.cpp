/*
 * VideoMemory keeps a text screen in a fixed buffer sized for 50 rows, while rows_ is held to a
 * count the adapter offers. Cells are addressed 1-based through offsetOf: reads outside the screen
 * give 0 and writes outside it are dropped. Each write, and each glyph change, calls touch so that
 * a front end can see from generation() that it must redraw. Loaded user bitmaps stand in for a
 * code until loadRomFont clears their flags.
 */
#include "platform/video.hpp"

#include <algorithm>
#include <cstddef>

namespace qz::platform {

namespace {
// Text rows the adapters offer: 25 everywhere, 43 on EGA and VGA, 50 on VGA.
int validRows(Adapter adapter, int rows) {
  // Any other request falls back to 25, including 43 or 50 on an adapter that lacks them; for
  // example, Mda with 43 gives 25.
  if (rows == 43 && (adapter == Adapter::Ega || adapter == Adapter::Vga)) return 43;
  if (rows == 50 && adapter == Adapter::Vga) return 50;
  return 25;
}
}  // namespace

VideoMemory::VideoMemory(Adapter adapter, int rows)
    : adapter_(adapter), rows_(validRows(adapter, rows)) {
  // A freshly set text mode: blanks in light grey on black.
  for (std::size_t i = 0; i < mem_.size(); i += 2) {
    mem_[i] = ' ';
    mem_[i + 1] = 0x07;
  }
}

namespace {
std::size_t offsetOf(int col, int row) {
  // For example, column 1 and row 2 give (1 * 80 + 0) * 2 = 160. Callers check inside() first,
  // because row 0 or column 0 would wrap the size_t.
  return (static_cast<std::size_t>(row - 1) * VideoMemory::kCols +
          static_cast<std::size_t>(col - 1)) *
         2;
}
}  // namespace

std::uint8_t VideoMemory::charAt(int col, int row) const {
  return inside(col, row) ? mem_[offsetOf(col, row)] : 0;
}

std::uint8_t VideoMemory::attrAt(int col, int row) const {
  return inside(col, row) ? mem_[offsetOf(col, row) + 1] : 0;
}

void VideoMemory::put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  if (!inside(col, row)) return;
  std::size_t o = offsetOf(col, row);
  mem_[o] = ch;
  mem_[o + 1] = attr;
  touch();
}

void VideoMemory::putAttr(int col, int row, std::uint8_t attr) {
  if (!inside(col, row)) return;
  mem_[offsetOf(col, row) + 1] = attr;
  touch();
}

void VideoMemory::loadUserGlyphs(std::uint8_t first, int count, const std::uint8_t (*bitmaps)[16]) {
  // The first + i < 256 test stops at code FFh, so first F0h with count 32 loads only 16 bitmaps.
  for (int i = 0; i < count && first + i < 256; ++i) {
    const auto code = static_cast<std::size_t>(first + i);
    std::copy(bitmaps[i], bitmaps[i] + 16, userGlyphs_[code].begin());
    userGlyphLoaded_[code] = true;
  }
  customGlyphsLoaded = true;
  touch();
}

void VideoMemory::loadRomFont() {
  // The bitmaps stay in userGlyphs_, but with their flags cleared, loadedGlyph returns nullptr for
  // every code.
  userGlyphLoaded_.fill(false);
  customGlyphsLoaded = false;
  touch();
}

const std::uint8_t* VideoMemory::loadedGlyph(std::uint8_t code) const {
  return userGlyphLoaded_[code] ? userGlyphs_[code].data() : nullptr;
}

}  // namespace qz::platform
