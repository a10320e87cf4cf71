// The screen kit: output with line ends, wrapping and scrolling inside a window, windows
// and cursor, cell access, line input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "scripted_host.hpp"

namespace qz::platform {
namespace {

using testing::rowBytes;
using testing::ScriptedHost;

// Fills the whole screen with dots so that any write outside a window shows.
void fillDots(Machine& pc) {
  // Coordinates are 1-based: 25 rows of 80 dots in attribute 0x07.
  for (int row = 1; row <= 25; ++row) pc.kit.fastWrite(1, row, std::string(80, '.'), 0x07);
}

struct WindowCase {
  const char* name;
  std::string text;
  // These are rows 6 to 8, columns 11 to 15 on the screen.
  std::vector<std::string> rows;  // the 5 x 3 window's rows after the output
  int x, y;                       // cursor afterwards, relative to the window
};

class WindowOutput : public ::testing::TestWithParam<WindowCase> {};

// The window is columns 11 to 15 and rows 6 to 8, which is 5 by 3. The hardware cursor is absolute
// and 1-based, so it sits at left - 1 + x = 10 + x and top - 1 + y = 5 + y. The remaining checks
// cover rows 5 and 9 and columns 1 to 10 and 16 to 80.
TEST_P(WindowOutput, StaysInsideTheWindow) {
  const WindowCase& c = GetParam();
  ScriptedHost host;
  Machine& pc = host.pc();
  fillDots(pc);
  pc.kit.window(11, 6, 15, 8);
  pc.kit.textAttr = 0x1E;
  pc.kit.clrScr();
  pc.kit.write(c.text);

  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(rowBytes(pc.video, 6 + r, 11, 5), c.rows[r]) << "row " << r + 1;
  EXPECT_EQ(pc.kit.whereX(), c.x);
  EXPECT_EQ(pc.kit.whereY(), c.y);
  // The hardware cursor follows the kit's cursor.
  EXPECT_EQ(pc.video.cursorCol, 10 + c.x);
  EXPECT_EQ(pc.video.cursorRow, 5 + c.y);
  // Nothing around the window changed.
  EXPECT_EQ(rowBytes(pc.video, 5), std::string(80, '.'));
  EXPECT_EQ(rowBytes(pc.video, 9), std::string(80, '.'));
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(rowBytes(pc.video, row, 1, 10), std::string(10, '.'));
    EXPECT_EQ(rowBytes(pc.video, row, 16, 65), std::string(65, '.'));
  }
}

// Filling the last column moves the cursor to column 1 of the next row. LF moves down and keeps
// the column. CR returns to column 1. Backspace moves left without erasing and stops at column 1.
// A wrap or line end on the bottom row scrolls the window up. Other bytes, including 0x00 and
// 0xFF, are stored as glyphs; after four of them the cursor is at column 5.
INSTANTIATE_TEST_SUITE_P(
    ScreenKit, WindowOutput,
    ::testing::Values(
        WindowCase{"Plain", "AB", {"AB   ", "     ", "     "}, 3, 1},
        WindowCase{"WrapsAtRightEdge", "ABCDEFG", {"ABCDE", "FG   ", "     "}, 3, 2},
        WindowCase{"FullRowMovesCursorDown", "ABCDE", {"ABCDE", "     ", "     "}, 1, 2},
        WindowCase{"CrLfScrollsAtBottom", "1\r\n2\r\n3\r\n4", {"2    ", "3    ", "4    "}, 2, 3},
        WindowCase{"LfKeepsColumn", "AB\nC", {"AB   ", "  C  ", "     "}, 4, 2},
        WindowCase{"CrReturnsToColumnOne", "ABC\rX", {"XBC  ", "     ", "     "}, 2, 1},
        WindowCase{"BackspaceOverwrites", "AB\bC", {"AC   ", "     ", "     "}, 3, 1},
        WindowCase{"BackspaceStopsAtLeftEdge", "\b\bX", {"X    ", "     ", "     "}, 2, 1},
        WindowCase{"WrapOnLastRowScrolls", "AAAAABBBBBCCCCCD", {"BBBBB", "CCCCC", "D    "}, 2, 3},
        WindowCase{"ManyLinesScrollRepeatedly",
                   "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
                   {"5    ", "6    ", "     "},
                   1,
                   3},
        WindowCase{"ControlGlyphsAreWritten",
                   std::string("\x01\x1b\x00\xff", 4),
                   {std::string("\x01\x1b\x00\xff ", 5), "     ", "     "},
                   5,
                   1}),
    [](const ::testing::TestParamInfo<WindowCase>& p) { return std::string(p.param.name); });

// Scrolling carries each row's attributes up with it. The freed bottom row is blanked in the
// textAttr current at the moment of the scroll, 0x4F, not in the earlier 0x1E.
TEST(ScreenKit, ScrollingClearsTheNewRowInTheCurrentColour) {
  ScriptedHost host;
  Machine& pc = host.pc();
  pc.kit.window(11, 6, 15, 8);
  pc.kit.textAttr = 0x1E;
  pc.kit.clrScr();
  pc.kit.write("1\r\n2\r\n3");
  pc.kit.textAttr = 0x4F;
  pc.kit.write("\r\n");
  EXPECT_EQ(rowBytes(pc.video, 6, 11, 5), "2    ");
  EXPECT_EQ(pc.video.attrAt(11, 6), 0x1E);  // moved with its row
  for (int col = 11; col <= 15; ++col) {
    EXPECT_EQ(pc.video.charAt(col, 8), ' ');
    EXPECT_EQ(pc.video.attrAt(col, 8), 0x4F);
  }
}

// These windows are refused: a coordinate of 0, one past column 80 or row 25, or right before left
// or bottom above top. Each refusal leaves both the window and the cursor unchanged.
TEST(ScreenKit, InvalidWindowsAreIgnored) {
  ScriptedHost host;
  Machine& pc = host.pc();
  pc.kit.window(5, 5, 20, 10);
  pc.kit.gotoXY(3, 2);
  const TextWindow bad[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
                            {1, 1, 80, 26}, {10, 5, 9, 6},  {10, 6, 20, 5}};
  for (const auto& w : bad) {
    pc.kit.window(w.left, w.top, w.right, w.bottom);
    EXPECT_EQ(pc.kit.currentWindow().left, 5);
    EXPECT_EQ(pc.kit.currentWindow().bottom, 10);
    EXPECT_EQ(pc.kit.whereX(), 3);
    EXPECT_EQ(pc.kit.whereY(), 2);
  }
  // A one-cell window is valid and homes the cursor.
  pc.kit.window(7, 7, 7, 7);
  EXPECT_EQ(pc.video.cursorCol, 7);
  EXPECT_EQ(pc.video.cursorRow, 7);
}

// The window is 16 wide and 6 high, so (16, 6) is its bottom-right cell, absolute (20, 10). Column
// 17, row 7 and column 0 all lie outside it and are ignored.
TEST(ScreenKit, GotoOutsideTheWindowIsIgnored) {
  ScriptedHost host;
  Machine& pc = host.pc();
  pc.kit.window(5, 5, 20, 10);
  pc.kit.gotoXY(16, 6);
  EXPECT_EQ(pc.video.cursorCol, 20);
  EXPECT_EQ(pc.video.cursorRow, 10);
  pc.kit.gotoXY(17, 1);
  pc.kit.gotoXY(1, 7);
  pc.kit.gotoXY(0, 1);
  EXPECT_EQ(pc.kit.whereX(), 16);
  EXPECT_EQ(pc.kit.whereY(), 6);
}

// The hardware cursor starts outside the window at (30, 2). Output begins at the nearest cell
// inside: column 30 comes in to 15 and row 2 comes in to 6. Row 2 is left untouched.
TEST(ScreenKit, OutputFromACursorLeftOutsideTheWindowStartsInsideIt) {
  ScriptedHost host;
  Machine& pc = host.pc();
  fillDots(pc);
  pc.kit.window(11, 6, 15, 8);
  pc.video.cursorCol = 30;  // e.g. a restored window with an old cursor
  pc.video.cursorRow = 2;
  pc.kit.write("X");
  EXPECT_EQ(pc.video.charAt(15, 6), 'X');
  EXPECT_EQ(rowBytes(pc.video, 2), std::string(80, '.'));
}

// BEL writes no cell, so B follows A directly. It sounds 800 Hz and then silence 200 ms later on
// the speaker's clock.
TEST(ScreenKit, BellSoundsThroughTheSpeakerAndWritesNothing) {
  ScriptedHost host;
  Machine& pc = host.pc();
  pc.kit.clrScr();
  pc.kit.write("A\aB");
  EXPECT_EQ(rowBytes(pc.video, 1, 1, 3), "AB ");
  const auto& tones = pc.speaker.events();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 800u);
  EXPECT_EQ(tones[1].hz, 0u);
  EXPECT_EQ(tones[1].atMs - tones[0].atMs, 200u);
}

// Window (3, 2) is absolute (13, 7). Only columns 13 to 15 are blanked, in 0x70. The dots at
// columns 10 to 12 and at column 16 remain, and the cursor does not move.
TEST(ScreenKit, ClrEolClearsToTheWindowEdgeOnly) {
  ScriptedHost host;
  Machine& pc = host.pc();
  fillDots(pc);
  pc.kit.window(11, 6, 15, 8);
  pc.kit.textAttr = 0x70;
  pc.kit.gotoXY(3, 2);
  pc.kit.clrEol();
  EXPECT_EQ(rowBytes(pc.video, 7, 10, 7), "...   .");
  EXPECT_EQ(pc.video.attrAt(13, 7), 0x70);
  EXPECT_EQ(pc.video.attrAt(12, 7), 0x07);
  EXPECT_EQ(pc.kit.whereX(), 3);
}

// Cell access ignores the window and is clipped per cell. W, X and Y land in columns 78 to 80, and
// Z is dropped instead of wrapping. readCell puts the character in the high byte: 'X' (0x58) and
// attribute 0x4E give 0x584E. Off-screen reads give 0. At column -1, A and B fall off the screen
// and C lands in column 1. changeAttr stops at column 80 and never alters characters.
TEST(ScreenKit, CellAccessIsAbsoluteAndClipped) {
  ScriptedHost host;
  Machine& pc = host.pc();
  fillDots(pc);
  pc.kit.window(11, 6, 15, 8);  // has no effect on cell access
  pc.kit.fastWrite(78, 3, "WXYZ", 0x4E);
  EXPECT_EQ(rowBytes(pc.video, 3, 77, 4), ".WXY");
  EXPECT_EQ(rowBytes(pc.video, 4, 1, 2), "..");  // nothing ran onto the next row
  EXPECT_EQ(pc.kit.readCell(79, 3), 0x584E);
  EXPECT_EQ(pc.kit.readCell(81, 3), 0);
  pc.kit.fastWrite(1, 26, "Q", 0x07);  // below the screen: nothing written
  pc.kit.fastWrite(-1, 1, "ABC", 0x07);
  EXPECT_EQ(rowBytes(pc.video, 1, 1, 2), "C.");

  pc.kit.changeAttr(79, 5, 10, 0x1F);
  EXPECT_EQ(pc.video.attrAt(78, 5), 0x07);
  EXPECT_EQ(pc.video.attrAt(79, 5), 0x1F);
  EXPECT_EQ(pc.video.attrAt(80, 5), 0x1F);
  EXPECT_EQ(pc.video.attrAt(1, 6), 0x07);
  EXPECT_EQ(pc.video.charAt(80, 5), '.');
}

// Cell writes, cursor moves and attribute changes each raise the generation, so comparing it shows
// whether the screen changed.
TEST(ScreenKit, EveryVisibleChangeBumpsTheGeneration) {
  ScriptedHost host;
  Machine& pc = host.pc();
  auto g = pc.video.generation();
  pc.kit.fastWrite(1, 1, "A", 0x07);
  EXPECT_GT(pc.video.generation(), g);
  g = pc.video.generation();
  pc.kit.gotoXY(5, 5);
  EXPECT_GT(pc.video.generation(), g);
  g = pc.video.generation();
  pc.kit.changeAttr(1, 1, 1, 0x70);
  EXPECT_GT(pc.video.generation(), g);
}

// Each key word holds the scan code high and ASCII low. F1 (0x3B00) has ASCII 0 and is ignored.
// Backspace also erases the echoed character, leaving "abd" with blanks after it. Enter ends the
// line and moves to column 1 of the next row. Every key arrives through the host's idle.
TEST(ScreenKit, ReadLineEditsWithBackspaceAndEndsWithEnter) {
  ScriptedHost host;
  Machine& pc = host.pc();
  pc.kit.clrScr();
  pc.kit.gotoXY(1, 3);
  pc.kit.write("> ");
  // a b c, Backspace, F1 (ignored), d, Enter
  host.keys = {0x1E61, 0x3062, 0x2E63, 0x0E08, 0x3B00, 0x2064, 0x1C0D};
  EXPECT_EQ(pc.kit.readLine(), "abd");
  EXPECT_EQ(rowBytes(pc.video, 3, 1, 7), "> abd  ");
  EXPECT_EQ(pc.kit.whereX(), 1);
  EXPECT_EQ(pc.kit.whereY(), 4);
}

// Backspace on an empty line does nothing. With a maximum of 3, 'd' is neither taken nor echoed.
TEST(ScreenKit, ReadLineKeepsToItsMaximumAndIgnoresBackspaceOnAnEmptyLine) {
  ScriptedHost host;
  Machine& pc = host.pc();
  pc.kit.clrScr();
  pc.kit.write("?");
  host.keys = {0x0E08, 0x0E08, 0x1E61, 0x3062, 0x2E63, 0x2064, 0x1C0D};
  EXPECT_EQ(pc.kit.readLine(3), "abc");
  EXPECT_EQ(rowBytes(pc.video, 1, 1, 5), "?abc ");
}

// After a child runs, the window becomes the full screen with the configured 50 rows. The kit's
// cursor is taken from wherever the hardware cursor was left. textAttr is kept.
TEST(ScreenKit, ReinitAfterChildTakesTheFullScreenAndTheHardwareCursor) {
  ScriptedHost host;
  host.config.rows = 50;
  Machine& pc = host.pc();
  pc.kit.window(10, 10, 20, 20);
  pc.kit.textAttr = 0x1E;
  pc.video.cursorCol = 33;  // where the child left it
  pc.video.cursorRow = 44;
  pc.kit.reinitAfterChild();
  TextWindow w = pc.kit.currentWindow();
  EXPECT_EQ(w.left, 1);
  EXPECT_EQ(w.top, 1);
  EXPECT_EQ(w.right, 80);
  EXPECT_EQ(w.bottom, 50);
  EXPECT_EQ(pc.kit.whereX(), 33);
  EXPECT_EQ(pc.kit.whereY(), 44);
  EXPECT_EQ(pc.kit.textAttr, 0x1E);
}

}  // namespace
}  // namespace qz::platform
