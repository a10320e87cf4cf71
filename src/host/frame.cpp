/*
 * Copies video memory into a Frame. Each cell's character byte and attribute byte become one word,
 * with the character in the low byte. The cursor and glyph state are copied too, and mode 7 counts
 * as monochrome.
 */
#include "host/frame.hpp"

namespace qz::host {

Frame Frame::capture(const platform::VideoMemory& video) {
  Frame f;
  f.rows = video.rows();
  const std::uint8_t* b = video.bytes();
  for (int i = 0; i < f.rows * kCols; ++i)
    f.cells[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  f.cursorCol = video.cursorCol;
  f.cursorRow = video.cursorRow;
  f.cursorVisible = video.cursorVisible();
  f.customGlyphs = video.customGlyphsLoaded;
  f.monochrome = video.mode() == 7;
  return f;
}

}  // namespace qz::host
