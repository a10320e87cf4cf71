#pragma once
// The picture a VGA shows of the text screen: every cell as 8 x 16 pixels drawn from the
// adapter's font (or the glyph the program loaded for its code), in the palette colours of
// its attribute, with the blinking characters and the text cursor in a given phase.

#include <cstdint>
#include <vector>

#include "platform/video.hpp"
#include "render/palette.hpp"

namespace qz::render {

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width x height pixels, 3 bytes each, row by row

  Rgb at(int x, int y) const;
  void set(int x, int y, Rgb c);
  bool operator==(const Image&) const = default;
};

struct RenderOptions {
  // Attribute bit 7 makes the character blink (the adapter's default); false shows it as the
  // bright half of the background colours instead.
  bool blinkAttribute = true;
  // Phase of the blinking characters: true while they are shown.
  bool blinkVisible = true;
  // Phase of the text cursor: true while it is shown (when the program shows it at all).
  bool cursorVisible = true;
  bool operator==(const RenderOptions&) const = default;
};

// The bitmap of a code as the adapter shows it now: the loaded glyph, else the font's.
const std::uint8_t* glyphBitmap(const platform::VideoMemory& video, std::uint8_t code);

// The foreground and background colours (palette indexes) of an attribute, before blinking.
struct CellColours {
  int foreground = 7;
  int background = 0;
  bool blinks = false;
  bool underline = false;  // monochrome attributes with foreground 1
};
CellColours coloursOf(int mode, std::uint8_t attr, bool blinkAttribute);

// The first and last scan line (of 16) that the cursor covers for the shape the program set,
// as a VGA's cursor emulation scales the CGA-style shapes 0 to 7; nothing when hidden.
struct CursorLines {
  int first = 0;
  int last = -1;
};
CursorLines cursorLines(const platform::VideoMemory& video);

// 640 pixels wide, 16 lines per text row.
Image renderScreen(const platform::VideoMemory& video, const RenderOptions& options = {});

}  // namespace qz::render
