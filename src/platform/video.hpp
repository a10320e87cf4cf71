#pragma once
// Video memory of the virtual PC: an 80-column text screen, two bytes per cell (character,
// attribute), mode 3 (colour, segment B800h) or mode 7 (monochrome, segment B000h).

#include <array>
#include <cstdint>

namespace qz::platform {

enum class Adapter { Mda, Cga, Ega, Vga };

class VideoMemory {
 public:
  static constexpr int kCols = 80;
  static constexpr int kMaxRows = 50;
  static constexpr int kScreenBytes = 4000;  // 80 x 25 x 2

  VideoMemory(Adapter adapter, int rows);

  Adapter adapter() const { return adapter_; }
  int mode() const { return adapter_ == Adapter::Mda ? 7 : 3; }
  int rows() const { return rows_; }
  std::uint16_t segment() const { return mode() == 7 ? 0xB000 : 0xB800; }

  // Raw bytes, row by row, 160 bytes a row.
  std::uint8_t* bytes() { return mem_.data(); }
  const std::uint8_t* bytes() const { return mem_.data(); }

  // 1-based cell access; out-of-range cells read as 0 and are not written.
  std::uint8_t charAt(int col, int row) const;
  std::uint8_t attrAt(int col, int row) const;
  void put(int col, int row, std::uint8_t ch, std::uint8_t attr);
  void putAttr(int col, int row, std::uint8_t attr);
  bool inside(int col, int row) const {
    return col >= 1 && col <= kCols && row >= 1 && row <= rows_;
  }

  // Hardware text cursor: absolute 1-based position and shape (scan lines).
  int cursorCol = 1;
  int cursorRow = 1;
  std::uint8_t cursorStart = 6;
  std::uint8_t cursorEnd = 7;
  // The cursor shows when its start line is not above its end line and below 0x20.
  bool cursorVisible() const { return cursorStart <= cursorEnd && cursorStart < 0x20; }

  // Character generator, font block 0: INT 10h AX=1100h loads 8 x 16 bitmaps (16 bytes each,
  // top line first) for count codes from first; AX=1114h reloads the adapter's own font,
  // which brings every original shape back. loadedGlyph gives a loaded bitmap, else nullptr.
  void loadUserGlyphs(std::uint8_t first, int count, const std::uint8_t (*bitmaps)[16]);
  void loadRomFont();
  const std::uint8_t* loadedGlyph(std::uint8_t code) const;
  // Set while user glyphs are loaded (the shell loads two, at 11h and 12h: key, check mark).
  bool customGlyphsLoaded = false;

  // Bumped on every change a front end must show (cells, cursor, glyphs).
  std::uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

 private:
  Adapter adapter_;
  int rows_;
  std::array<std::uint8_t, kCols * kMaxRows * 2> mem_{};
  std::array<std::array<std::uint8_t, 16>, 256> userGlyphs_{};
  std::array<bool, 256> userGlyphLoaded_{};
  std::uint64_t generation_ = 0;
};

}  // namespace qz::platform
