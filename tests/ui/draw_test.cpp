/*
 * Exercises the drawing helpers on a test machine's text screen of 80 × 25 cells. Each cell is a
 * character byte followed by an attribute byte, so a row is 160 bytes. Tests draw with writeAt,
 * fillBox, drawFrame, drawShadow and the centring helpers, then read characters and attributes
 * back through the machine. Comparing with a snapshot taken after paintPattern proves that cells
 * outside the drawn area were left alone. Columns and rows count from 1, and an attribute holds
 * the background in its high nibble and the foreground in its low nibble.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui_fixture.hpp"

namespace qz::test {
namespace {

using DrawTest = UiTest;

// Foreground 14 on background 1 gives attribute 1 × 16 + 14 = 0x1E, and the cursor placed at 3,4
// stays there.
TEST_F(DrawTest, WriteAtPutsTextAndAttributeWithoutMovingTheCursor) {
  Shell& sh = up();
  sh.pc.kit.gotoXY(3, 4);
  writeAt(sh, 10, 2, "Hello", 14, 1);
  EXPECT_EQ(tm.textAt(10, 2, 5), "Hello");
  for (int col = 10; col <= 14; ++col) EXPECT_EQ(tm.attrAt(col, 2), 0x1E);
  EXPECT_EQ(sh.pc.kit.whereX(), 3);
  EXPECT_EQ(sh.pc.kit.whereY(), 4);
}

TEST_F(DrawTest, WritesAreClippedToTheScreen) {
  Shell& sh = up();
  paintPattern(sh);
  const auto before = screenBytes(sh);
  // Starting at column 78, only 78 to 80 get written, so ABC shows and DEF is dropped.
  writeAt(sh, 78, 3, "ABCDEF", 15, 0);    // runs off the right edge
  // Columns −2 to 0 are off screen, so V, W and X are dropped and Y and Z land in columns 1 and 2.
  writeAt(sh, -2, 4, "VWXYZ", 15, 0);     // starts left of column 1
  writeAt(sh, 1, 26, "below", 15, 0);     // no such row
  fillBox(sh, 5, 6, 200, 6, '*', 15, 0);  // more than 80 characters
  EXPECT_EQ(tm.textAt(78, 3, 3), "ABC");
  EXPECT_EQ(tm.textAt(1, 4, 2), "YZ");
  // Columns 5 through 80 are 76 cells.
  EXPECT_EQ(tm.textAt(5, 6, 76), std::string(76, '*'));
  // Nothing wrapped onto the following rows.
  const auto after = screenBytes(sh);
  for (int row : {5, 7}) {
    // Each row is 160 bytes, so these loops compare rows 5 and 7 byte for byte.
    for (int i = 0; i < 160; ++i)
      EXPECT_EQ(after[(row - 1) * 160 + i], before[(row - 1) * 160 + i]);
  }
  // Column 4 of row 6, just left of the fill, keeps its character; its offset is (6 − 1) × 160 +
  // (4 − 1) × 2.
  EXPECT_EQ(tm.charAt(4, 6), before[(6 - 1) * 160 + 3 * 2]);
}

TEST_F(DrawTest, FillBoxWritesAtMostEightyCharactersPerRow) {
  Shell& sh = up();
  fillBox(sh, 1, 2, 100, 3, '#', 2, 4);
  for (int row : {2, 3}) {
    EXPECT_EQ(tm.textAt(1, row, 80), std::string(80, '#'));
    // Foreground 2 on background 4 gives 0x42, right up to column 80.
    EXPECT_EQ(tm.attrAt(80, row), 0x42);
  }
  EXPECT_EQ(tm.rowText(4), std::string(80, ' '));
}

TEST_F(DrawTest, FrameFourColumnsWideHasCornersSideBySide) {
  Shell& sh = up();
  paintPattern(sh);
  // The box spans columns 10 to 13 and its lines lie one column inside, so the corners meet at 11
  // and 12 with no horizontal line between them.
  drawFrame(sh, 10, 5, 13, 8, 14, 1);
  EXPECT_EQ(tm.textAt(10, 5, 4), " ┌┐ ");
  EXPECT_EQ(tm.textAt(10, 6, 4), " ││ ");
  EXPECT_EQ(tm.textAt(10, 7, 4), " ││ ");
  EXPECT_EQ(tm.textAt(10, 8, 4), " └┘ ");
  for (int row = 5; row <= 8; ++row)
    for (int col = 10; col <= 13; ++col) EXPECT_EQ(tm.attrAt(col, row), 0x1E);
  // drawFrame leaves the toolkit's current attribute set to the frame colours.
  EXPECT_EQ(sh.pc.kit.textAttr, 0x1E);
  // Column 9 keeps the value paintPattern gave it.
  EXPECT_EQ(tm.attrAt(9, 5), 0x10 + 9 % 15);  // outside untouched
}

TEST_F(DrawTest, FrameLinesLieOneColumnInside) {
  Shell& sh = up();
  drawFrame(sh, 1, 1, 10, 4, 15, 4);
  // Ten columns wide: corners at 2 and 9 leave six horizontal pieces, with a blank column inside
  // each edge.
  EXPECT_EQ(tm.textAt(1, 1, 10), " ┌──────┐ ");
  EXPECT_EQ(tm.textAt(1, 2, 10), " │      │ ");
  EXPECT_EQ(tm.textAt(1, 3, 10), " │      │ ");
  EXPECT_EQ(tm.textAt(1, 4, 10), " └──────┘ ");
}

TEST_F(DrawTest, ShadowDarkensExactlyTheCellsRightOfAndBelowTheBox) {
  Shell& sh = up();
  paintPattern(sh);
  const auto before = screenBytes(sh);
  const int x1 = 10, y1 = 5, x2 = 20, y2 = 7;
  // With x2 = 20 and y2 = 7, the side band is columns 23 and 24 on rows 5 to 8, and the bottom
  // band is row 9 from column 11 to 24.
  drawShadow(sh, 0, x1, y1, x2, y2);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const bool side = (col == x2 + 3 || col == x2 + 4) && row >= y1 && row <= y2 + 1;
      const bool below = row == y2 + 2 && col >= x1 + 1 && col <= x2 + 4;
      const std::size_t o = static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2);
      SCOPED_TRACE(testing::Message() << "col " << col << " row " << row);
      EXPECT_EQ(tm.charAt(col, row), before[o]);
      // Only attributes change, to 0x07 for colour 0; characters stay as they were.
      EXPECT_EQ(tm.attrAt(col, row), (side || below) ? 0x07 : before[o + 1]);
    }
  }
}

TEST_F(DrawTest, ShadowAtTheScreenEdgeIsClipped) {
  Shell& sh = up();
  // Colour 1 gives 0x17: the colour goes in the high nibble over foreground 7.
  drawShadow(sh, 1, 70, 20, 77, 23);  // side band in columns 80 and 81, bottom row 25
  for (int row = 20; row <= 24; ++row) EXPECT_EQ(tm.attrAt(80, row), 0x17) << row;
  for (int col = 71; col <= 80; ++col) EXPECT_EQ(tm.attrAt(col, 25), 0x17) << col;
  // The bottom band starts at x1 + 1 = 71, so column 70 is untouched.
  EXPECT_EQ(tm.attrAt(70, 25), 0x07);
  // Column 81 does not spill into column 1 of the next row.
  for (int row = 20; row <= 25; ++row) EXPECT_EQ(tm.attrAt(1, row), 0x07) << row;
}

TEST_F(DrawTest, CentredTextColumns) {
  struct Case {
    const char* text;
    int first, last;
  };
  Shell& sh = up();
  for (const Case& c :
       {Case{"ABCDE", 38, 42}, Case{"ABCD", 38, 41}, Case{"A", 40, 40}, Case{"", 40, 39}}) {
    SCOPED_TRACE(c.text);
    sh.pc.kit.clrScr();
    writeCentred(sh, 3, c.text, 15, 0);
    const std::string row = tm.rowText(3);
    const auto first = row.find_first_not_of(' ');
    if (c.last < c.first) {
      EXPECT_EQ(first, std::string::npos);
    } else {
      EXPECT_EQ(static_cast<int>(first) + 1, c.first);
      EXPECT_EQ(static_cast<int>(row.find_last_not_of(' ')) + 1, c.last);
    }
  }
}

TEST_F(DrawTest, CentredLinesStartAtFortyOneMinusHalfTheLengthRoundedUp) {
  struct Case {
    const char* text;
    int column;
  };
  Shell& sh = up();
  // 41 − 3 = 38 for five characters, 41 − 2 = 39 for four, and 41 − 1 = 40 for one.
  for (const Case& c : {Case{"ABCDE", 38}, Case{"ABCD", 39}, Case{"A", 40}}) {
    SCOPED_TRACE(c.text);
    const int len = static_cast<int>(std::string(c.text).size());
    // Filling with dots lets the cleared span be told apart from untouched cells.
    fillBox(sh, 1, 1, 80, 25, '.', 2, 0);
    sh.pc.kit.gotoXY(5, 10);
    writeCentredLine(sh, c.text);
    // Columns 1 to 79 are cleared to spaces around the text.
    EXPECT_EQ(tm.textAt(1, 10, 79),
              std::string(static_cast<std::size_t>(c.column - 1), ' ') + c.text +
                  std::string(static_cast<std::size_t>(79 - (c.column - 1) - len), ' '));
    EXPECT_EQ(tm.charAt(80, 10), '.');  // the span leaves the last column alone
    EXPECT_EQ(tm.attrAt(c.column, 10), 0x07);
    // The cursor ends at column 1 of the next row.
    EXPECT_EQ(sh.pc.kit.whereX(), 1);
    EXPECT_EQ(sh.pc.kit.whereY(), 11);

    sh.pc.kit.gotoXY(1, 12);
    writeCentredLineBright(sh, c.text);
    // The bright form pads the text with one space on each side, all in 0x0F.
    EXPECT_EQ(tm.textAt(c.column - 1, 12, len + 2), std::string(" ") + c.text + " ");
    EXPECT_EQ(tm.attrAt(c.column - 1, 12), 0x0F);
    EXPECT_EQ(tm.attrAt(c.column, 12), 0x0F);
    EXPECT_EQ(tm.attrAt(c.column - 2, 12), 0x07);
    // Column 79 is left alone too, so this form clears one column less than the plain one.
    EXPECT_EQ(tm.charAt(79, 12), '.');  // one character less is cleared
    EXPECT_EQ(sh.pc.kit.textAttr, 0x07);
    EXPECT_EQ(sh.pc.kit.whereY(), 13);
  }
}

TEST_F(DrawTest, CentredLineOnTheLastRowScrollsTheWindow) {
  Shell& sh = up();
  writeAt(sh, 1, 25, "bottom", 7, 0);
  sh.pc.kit.gotoXY(1, 25);
  writeCentredLine(sh, "END");
  // A line written on row 25 scrolls the screen up one row: END ends up on row 24 at 41 − 2 = 39,
  // and row 25 comes in blank.
  EXPECT_EQ(tm.textAt(39, 24, 3), "END");
  EXPECT_EQ(tm.rowText(25), std::string(80, ' '));
}

TEST_F(DrawTest, ReadCellGivesCharacterHighAndAttributeLow) {
  Shell& sh = up();
  writeAt(sh, 7, 9, "Q", 14, 4);
  // The arguments are row then column. Q is 0x51 and 14 on 4 is 0x4E, so the word is 0x514E.
  EXPECT_EQ(readCell(sh, 9, 7), 0x514E);
}

TEST(UpperCase, OnlyLettersAToZChange) {
  // A byte above 127 and the signs next to the letters pass through unchanged.
  EXPECT_EQ(upperCase("abc XyZ 09{}\x84"), "ABC XYZ 09{}\x84");
  EXPECT_EQ(upperChar('q'), 'Q');
  EXPECT_EQ(upperChar('\x84'), '\x84');
  EXPECT_EQ(upperChar('@'), '@');
}

TEST_F(DrawTest, EmblemRows) {
  Shell& sh = up();
  drawEmblem(sh, 10, 3, 9, 0);
  struct Piece {
    int dx, dy;
    const char* text;
  };
  const Piece pieces[] = {
      {8, 0, "┌────────┐"},
      {25, 0, "┌──────────────┐"},
      {3, 1, "┌────┘ ░░░░░░░└───┐┌──┘ ░░░░░░░░░░░░░└───────┐"},
      {0, 2, "┌──┘ ░░░░░░░░░░░░░░░░└┘ ░░░░░░░░░░░░░░░░░░░░░░░░└────┐"},
      {0, 3, "│┌──────────┐ ░░░░░░░░░░░░░░┌────────────────────────┘"},
      {0, 4, "└┘"},
      {12, 4, "└────┐ ░░░░┌────┘"},
      {17, 5, "└──┐ ┌┘"},
      {20, 6, "│┌┘"},
      {20, 7, "└┘"},
  };
  for (const Piece& p : pieces) {
    // The texts are UTF-8 with multi-byte box characters, so converting them to code page 437
    // gives their width in cells.
    const int len = static_cast<int>(platform::utf8ToCp437(p.text).size());
    EXPECT_EQ(tm.textAt(10 + p.dx, 3 + p.dy, len), p.text);
    // Foreground 9 on background 0 is 0x09; only the first cell of each piece is checked for
    // colour.
    EXPECT_EQ(tm.attrAt(10 + p.dx, 3 + p.dy), 0x09);
  }
  EXPECT_EQ(tm.charAt(10 + 2, 3 + 4), ' ');  // the gap between the two pieces of row y + 4
}

TEST(CustomGlyphs, LoadedOnlyOnTwentyFiveRowEgaOrVgaWithMouse) {
  struct Case {
    const char* name;
    platform::Adapter adapter;
    int rows;
    bool mouse;
    bool loads;
  };
  // Only the first two cases load glyphs: EGA or VGA, 25 rows and a mouse. Each of the other cases
  // changes one of these.
  for (const Case& c : {Case{"vga", platform::Adapter::Vga, 25, true, true},
                        Case{"ega", platform::Adapter::Ega, 25, true, true},
                        Case{"cga", platform::Adapter::Cga, 25, true, false},
                        Case{"mda", platform::Adapter::Mda, 25, true, false},
                        Case{"vga 50 rows", platform::Adapter::Vga, 50, true, false},
                        Case{"ega 43 rows", platform::Adapter::Ega, 43, true, false},
                        Case{"no mouse", platform::Adapter::Vga, 25, false, false}}) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    tm.config.video = c.adapter;
    tm.config.rows = c.rows;
    tm.config.mouse = c.mouse;
    Shell& sh = bringUpToolkit(tm);
    setCustomGlyphs(sh, true);
    EXPECT_EQ(sh.pc.video.customGlyphsLoaded, c.loads);
    // Turning glyphs off clears the flag whether or not they had loaded.
    setCustomGlyphs(sh, false);
    EXPECT_FALSE(sh.pc.video.customGlyphsLoaded);
  }
}

}  // namespace
}  // namespace qz::test
