/*
 * Checks how renderScreen turns video memory into pixels: glyph shapes from kRomFont or from
 * loaded glyphs, attribute colours through coloursOf and kVgaPalette, blinking, monochrome levels,
 * and the cursor. The cellPattern helper reads a rendered cell back into 16 bit-pattern lines, so
 * a cell can be compared with a font bitmap directly. Most tests set cursorStart to 0x20, which
 * the cursor test shows hides the cursor, so no cursor lines are mixed into the pixels they check.
 */
#include "render/screen_image.hpp"

#include <gtest/gtest.h>

#include "render/rom_font.hpp"

namespace qz::render {
namespace {

using platform::Adapter;
using platform::VideoMemory;

// Top-left pixel of a 1-based cell.
int xOf(int col) {
  // Columns and rows are 1-based, so column 1 starts at pixel 0 and each later column is
  // kCellWidth pixels further right.
  return (col - 1) * kCellWidth;
}
int yOf(int row) {
  return (row - 1) * kCellHeight;
}

// The 16 lines of a cell as bit patterns, each pixel tested against the foreground colour.
std::array<std::uint8_t, 16> cellPattern(const Image& image, int col, int row, Rgb fore) {
  std::array<std::uint8_t, 16> lines{};
  for (int line = 0; line < kCellHeight; ++line) {
    for (int bit = 0; bit < kCellWidth; ++bit) {
      // Only an exact foreground match sets a bit; every other colour reads as 0.
      if (image.at(xOf(col) + bit, yOf(row) + line) == fore) {
        // Bit 0 is the leftmost pixel and goes into the high bit, the same order as a font byte;
        // for example bit 2 sets 0x20.
        lines[static_cast<std::size_t>(line)] |= static_cast<std::uint8_t>(0x80 >> bit);
      }
    }
  }
  return lines;
}

std::array<std::uint8_t, 16> fontLines(const std::uint8_t* bitmap) {
  std::array<std::uint8_t, 16> lines{};
  // The bitmap must hold at least 16 bytes.
  std::copy(bitmap, bitmap + 16, lines.begin());
  return lines;
}

TEST(RomFont, CodePageShapesComeFromTheUnicodeMapping) {
  struct Case {
    std::uint8_t code;
    std::array<std::uint8_t, 16> lines;
  };
  const Case cases[] = {
      {'A', {0, 0, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0}},
      {' ', {}},
      {0x00, {}},  // shown as a blank
      {0xDB,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF}},                                                                       // full block
      {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // upper half
      {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},  // box drawing ─
      {0xB3,
       {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
        0x18}},  // box drawing │
  };
  // Each case compares all 16 lines of the glyph for one code with the expected bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(fontLines(kRomFont[c.code]), c.lines) << "code " << int{c.code};
  }
  // Distinct characters get distinct glyphs: the smiley faces, the arrows, the shades.
  for (auto [a, b] : {std::pair{0x01, 0x02},
                      {0x18, 0x19},
                      {0x1A, 0x1B},
                      {0xB0, 0xB1},
                      {0xB1, 0xB2},
                      {0x11, 0x10},
                      {0x12, 0x13}}) {
    // Only the difference between the two glyphs is checked here, not their shapes.
    EXPECT_NE(fontLines(kRomFont[a]), fontLines(kRomFont[b])) << a << " and " << b;
  }
}

TEST(ScreenImage, CellShowsItsGlyphInTheAttributeColours) {
  VideoMemory video(Adapter::Vga, 25);
  video.cursorStart = 0x20;    // hidden
  // Attribute 0x1E has background nibble 1, which is palette entry {0,0,AA}, and foreground nibble
  // E, which is entry {FF,FF,55}.
  video.put(3, 2, 'A', 0x1E);  // yellow on blue
  const Image image = renderScreen(video);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  const Rgb yellow{0xFF, 0xFF, 0x55};
  const Rgb blue{0x00, 0x00, 0xAA};
  // Foreground pixels must sit exactly where the font has 1 bits.
  EXPECT_EQ(cellPattern(image, 3, 2, yellow), fontLines(kRomFont['A']));
  for (int line = 0; line < kCellHeight; ++line) {
    for (int bit = 0; bit < kCellWidth; ++bit) {
      const Rgb px = image.at(xOf(3) + bit, yOf(2) + line);
      // Every pixel of the cell is one of the two colours, so no blended or extra colours appear.
      EXPECT_TRUE(px == yellow || px == blue) << bit << "," << line;
    }
  }
  // The neighbours keep the fresh screen's light grey on black.
  EXPECT_EQ(image.at(xOf(2) + 7, yOf(2)), (Rgb{0, 0, 0}));
  // This is the bottom-left pixel of the right-hand neighbour, which still has the fresh screen's
  // black background.
  EXPECT_EQ(image.at(xOf(4), yOf(2) + 15), (Rgb{0, 0, 0}));
}

TEST(ScreenImage, EveryAttributeColourIsTheVgaPalette) {
  const Rgb expected[16] = {
      {0, 0, 0},          {0, 0, 0xAA},       {0, 0xAA, 0},       {0, 0xAA, 0xAA},
      {0xAA, 0, 0},       {0xAA, 0, 0xAA},    {0xAA, 0x55, 0},    {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
  VideoMemory video(Adapter::Vga, 25);
  video.cursorStart = 0x20;
  for (int c = 0; c < 16; ++c) {
    // Attribute c puts c in the foreground and 0 in the background.
    video.put(c + 1, 1, 0xDB, static_cast<std::uint8_t>(c));             // full block: foreground
    // The 0x70 mask keeps 3 background bits and clears bit 7. For example, c = 9 gives 0x90 & 0x70
    // = 0x10, which is background 1.
    video.put(c + 1, 2, ' ', static_cast<std::uint8_t>(c << 4 & 0x70));  // blank: background
  }
  RenderOptions brightBackgrounds;
  brightBackgrounds.blinkAttribute = false;
  // putAttr changes only the attribute, and the full c << 4 sets bit 7 for c of 8 or more. With
  // blinkAttribute off, that bit selects a bright background instead of blinking.
  for (int c = 0; c < 16; ++c) video.putAttr(c + 1, 3, static_cast<std::uint8_t>(c << 4));
  const Image image = renderScreen(video, brightBackgrounds);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(image.at(xOf(c + 1) + 4, yOf(1) + 8), expected[c]) << "foreground " << c;
    EXPECT_EQ(image.at(xOf(c + 1) + 4, yOf(3) + 8), expected[c]) << "bright background " << c;
    // Row 2 is checked only up to 7, because the mask folds 8 to 15 back onto 0 to 7.
    if (c < 8) {
      EXPECT_EQ(image.at(xOf(c + 1) + 4, yOf(2) + 8), expected[c]) << "background " << c;
    }
  }
}

TEST(ScreenImage, BlinkingCharactersFollowThePhaseUnlessBackgroundsAreBright) {
  VideoMemory video(Adapter::Vga, 25);
  video.cursorStart = 0x20;
  // 0x9C has bit 7 set, background 1 and foreground C. Taken as a bright background instead, bit 7
  // turns 1 into 9.
  video.put(1, 1, 0xDB, 0x9C);  // blinking light red on blue (bright: on light blue)
  const Rgb lightRed{0xFF, 0x55, 0x55};
  const Rgb blue{0x00, 0x00, 0xAA};
  const Rgb lightBlue{0x55, 0x55, 0xFF};
  struct Case {
    bool blinkAttribute, blinkVisible;
    Rgb glyph, background;
  };
  // In the visible phase the glyph is drawn. In the hidden phase it is drawn in the background
  // colour. With blinkAttribute off the phase is ignored, and bit 7 brightens the background.
  const Case cases[] = {
      {true, true, lightRed, blue},
      {true, false, blue, blue},
      {false, false, lightRed, lightBlue},
  };
  for (const auto& c : cases) {
    RenderOptions o;
    o.blinkAttribute = c.blinkAttribute;
    o.blinkVisible = c.blinkVisible;
    const Image image = renderScreen(video, o);
    // Pixel (4,8) lies inside the full block of cell (1,1).
    EXPECT_EQ(image.at(4, 8), c.glyph) << c.blinkAttribute << c.blinkVisible;
    const CellColours colours = coloursOf(3, 0x9C, c.blinkAttribute);
    EXPECT_EQ(kVgaPalette[static_cast<std::size_t>(colours.background)], c.background);
  }
}

TEST(ScreenImage, MonochromeAttributesUseThreeLevels) {
  struct Case {
    std::uint8_t attr;
    int foreground, background;
    bool underline;
  };
  // Worked levels: 0x01 and 0x09 underline in 7 and 15, 0x70 and 0x78 give 0 on 7, 0x00 and 0x08
  // are invisible, and the blink bit of 0x87 leaves plain 7 on 0.
  const Case cases[] = {
      {0x07, 7, 0, false},  {0x0F, 15, 0, false}, {0x70, 0, 7, false}, {0x01, 7, 0, true},
      {0x09, 15, 0, true},  {0x00, 0, 0, false},  {0x08, 0, 0, false}, {0x87, 7, 0, false},
      {0x1F, 15, 0, false}, {0x78, 0, 7, false},
  };
  for (const auto& c : cases) {
    const CellColours colours = coloursOf(7, c.attr, true);
    EXPECT_EQ(colours.foreground, c.foreground) << std::hex << int{c.attr};
    EXPECT_EQ(colours.background, c.background) << std::hex << int{c.attr};
    EXPECT_EQ(colours.underline, c.underline) << std::hex << int{c.attr};
  }
  VideoMemory mono(Adapter::Mda, 25);
  mono.cursorStart = 0x20;
  mono.put(1, 1, ' ', 0x01);  // underlined blank
  mono.put(2, 1, 0xDB, 0x0F);
  const Image image = renderScreen(mono);
  EXPECT_EQ(image.at(3, 15), (Rgb{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(image.at(3, 14), (Rgb{0, 0, 0}));
  // The full block with attribute 0x0F is drawn in white on the mono screen.
  EXPECT_EQ(image.at(xOf(2) + 3, 5), (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(ScreenImage, LoadedGlyphsReplaceTheFontUntilItIsReloaded) {
  const std::uint8_t loaded[2][16] = {
      {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F,
       0x0F},
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81, 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42,
       0x81},
  };
  VideoMemory video(Adapter::Vga, 25);
  video.cursorStart = 0x20;
  video.put(1, 1, 0x11, 0x0F);
  video.put(2, 1, 0x12, 0x0F);
  video.put(3, 1, 0x13, 0x0F);
  const Rgb white{0xFF, 0xFF, 0xFF};
  const std::uint64_t before = video.generation();
  // The two glyphs replace codes 0x11 and 0x12 only, so 0x13 keeps its ROM shape.
  video.loadUserGlyphs(0x11, 2, loaded);
  // Loading glyphs has to advance the generation counter.
  EXPECT_GT(video.generation(), before);
  EXPECT_TRUE(video.customGlyphsLoaded);
  Image image = renderScreen(video);
  EXPECT_EQ(cellPattern(image, 1, 1, white), fontLines(loaded[0]));
  EXPECT_EQ(cellPattern(image, 2, 1, white), fontLines(loaded[1]));
  EXPECT_EQ(cellPattern(image, 3, 1, white), fontLines(kRomFont[0x13]));  // not loaded

  // loadRomFont clears the flag and returns the loaded codes to their ROM shapes.
  video.loadRomFont();
  EXPECT_FALSE(video.customGlyphsLoaded);
  image = renderScreen(video);
  EXPECT_EQ(cellPattern(image, 1, 1, white), fontLines(kRomFont[0x11]));
  EXPECT_EQ(cellPattern(image, 2, 1, white), fontLines(kRomFont[0x12]));
}

TEST(ScreenImage, CursorCoversTheScaledScanLinesInTheForegroundColour) {
  struct Case {
    std::uint8_t start, end;
    int first, last;  // -1: hidden
  };
  // Start and end lines are turned into the 16-line cell as the cases show. A start of 0x20, or a
  // start below the end, hides the cursor.
  const Case cases[] = {
      {6, 7, 14, 15},    // underline
      {0, 7, 1, 15},     // block
      {4, 7, 9, 15},     // half block
      {13, 14, 13, 14},  // already in 16-line terms
      {0x20, 7, 0, -1},  // hidden by the start line
      {7, 6, 0, -1},     // hidden: start below end
  };
  for (const auto& c : cases) {
    VideoMemory video(Adapter::Vga, 25);
    video.cursorCol = 5;
    video.cursorRow = 3;
    video.cursorStart = c.start;
    video.cursorEnd = c.end;
    video.put(5, 3, ' ', 0x1A);  // light green on blue
    const CursorLines lines = cursorLines(video);
    EXPECT_EQ(lines.first, c.first) << int{c.start} << "-" << int{c.end};
    EXPECT_EQ(lines.last, c.last) << int{c.start} << "-" << int{c.end};
    std::array<std::uint8_t, 16> expected{};
    // For hidden cases last is -1, the loop never runs, and the expected cell stays empty.
    for (int l = c.first; l <= c.last; ++l) expected[static_cast<std::size_t>(l)] = 0xFF;
    // The cursor is drawn in the cell's foreground colour; attribute 0x1A has foreground A, light
    // green.
    EXPECT_EQ(cellPattern(renderScreen(video), 5, 3, Rgb{0x55, 0xFF, 0x55}), expected);
    RenderOptions off;
    // With cursorVisible off, the blank cell shows no cursor lines at all.
    off.cursorVisible = false;
    EXPECT_EQ(cellPattern(renderScreen(video, off), 5, 3, Rgb{0x55, 0xFF, 0x55}),
              (std::array<std::uint8_t, 16>{}));
  }
}

}  // namespace
}  // namespace qz::render
