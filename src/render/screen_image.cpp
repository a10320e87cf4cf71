#include "render/screen_image.hpp"

#include "render/rom_font.hpp"

namespace qz::render {

Rgb Image::at(int x, int y) const {
  const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        3;
  return {rgb[o], rgb[o + 1], rgb[o + 2]};
}

void Image::set(int x, int y, Rgb c) {
  const std::size_t o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) *
                        3;
  rgb[o] = c.r;
  rgb[o + 1] = c.g;
  rgb[o + 2] = c.b;
}

const std::uint8_t* glyphBitmap(const platform::VideoMemory& video, std::uint8_t code) {
  if (const std::uint8_t* loaded = video.loadedGlyph(code)) return loaded;
  return kRomFont[code];
}

namespace {

// Mode 7 knows only off, normal and bright: black on black for the attributes 00h, 08h, 80h
// and 88h, reverse video for 70h (and 78h, F0h, F8h), normal or bright on black otherwise,
// underlined when the foreground is 1.
CellColours monoColours(std::uint8_t attr, bool blinkAttribute) {
  CellColours c;
  const bool bright = attr & 0x08;
  const bool high = attr & 0x80;
  c.blinks = blinkAttribute && high;
  const int fore = attr & 0x07;
  const int back = (attr >> 4) & 0x07;
  if (back == 7 && fore == 0) {
    c.foreground = kMonoBlack;
    c.background = (high && !blinkAttribute) ? kMonoBright : kMonoNormal;
    return c;
  }
  c.background = kMonoBlack;
  if (fore == 0) {
    c.foreground = kMonoBlack;
    return c;
  }
  c.foreground = bright ? kMonoBright : kMonoNormal;
  c.underline = fore == 1 && back == 0;
  return c;
}

}  // namespace

CellColours coloursOf(int mode, std::uint8_t attr, bool blinkAttribute) {
  if (mode == 7) return monoColours(attr, blinkAttribute);
  CellColours c;
  c.foreground = attr & 0x0F;
  c.background = blinkAttribute ? (attr >> 4) & 0x07 : (attr >> 4) & 0x0F;
  c.blinks = blinkAttribute && (attr & 0x80);
  return c;
}

CursorLines cursorLines(const platform::VideoMemory& video) {
  if (!video.cursorVisible()) return {};
  int first = video.cursorStart & 0x1F;
  int last = video.cursorEnd & 0x1F;
  // Shapes within an 8-line cell are scaled to the 16-line cell; a shape that ends just
  // below its start (such as 6-7, the underline) keeps to the two lines above the bottom.
  if (last < 8 && first < 8) {
    constexpr int kScale = kCellHeight / 8;
    if (last != first + 1) {
      first = (first + 1) * kScale - 1;
    } else {
      first = (last + 1) * kScale - 2;
    }
    last = (last + 1) * kScale - 1;
  }
  if (first >= kCellHeight) return {};
  if (last >= kCellHeight) last = kCellHeight - 1;
  return {first, last};
}

Image renderScreen(const platform::VideoMemory& video, const RenderOptions& options) {
  Image image;
  image.width = platform::VideoMemory::kCols * kCellWidth;
  image.height = video.rows() * kCellHeight;
  image.rgb.assign(
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3, 0);
  const CursorLines cursor = options.cursorVisible ? cursorLines(video) : CursorLines{};
  for (int row = 1; row <= video.rows(); ++row) {
    for (int col = 1; col <= platform::VideoMemory::kCols; ++col) {
      const CellColours c = coloursOf(video.mode(), video.attrAt(col, row), options.blinkAttribute);
      const Rgb fore = kVgaPalette[static_cast<std::size_t>(c.foreground)];
      const Rgb back = kVgaPalette[static_cast<std::size_t>(c.background)];
      const bool showGlyph = !c.blinks || options.blinkVisible;
      const std::uint8_t* bits = glyphBitmap(video, video.charAt(col, row));
      const bool cursorHere = col == video.cursorCol && row == video.cursorRow;
      for (int line = 0; line < kCellHeight; ++line) {
        std::uint8_t pattern = showGlyph ? bits[line] : 0;
        if (showGlyph && c.underline && line == kCellHeight - 1) pattern = 0xFF;
        // The cursor is drawn in the cell's foreground colour, blinking or not.
        if (cursorHere && line >= cursor.first && line <= cursor.last) pattern = 0xFF;
        const int y = (row - 1) * kCellHeight + line;
        for (int bit = 0; bit < kCellWidth; ++bit) {
          image.set((col - 1) * kCellWidth + bit, y, (pattern & (0x80 >> bit)) ? fore : back);
        }
      }
    }
  }
  return image;
}

}  // namespace qz::render
