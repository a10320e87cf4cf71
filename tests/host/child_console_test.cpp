// A child's terminal output to the PC's cells and attributes, and the keys it gets.

#include <gtest/gtest.h>

#include <string>

#include "host/child_console.hpp"
#include "platform/video.hpp"

namespace qz::host {
namespace {

using input::kAlt;
using input::kCtrl;
using input::Key;
using input::KeyPress;
using platform::Adapter;
using platform::VideoMemory;

// One table row: the bytes the child prints with the cursor at the top-left corner, then the code
// and attribute expected in that first cell.
struct CellCase {
  const char* name;
  std::string output;  // what the child prints from the top-left corner
  std::uint8_t ch;     // then the first cell holds
  std::uint8_t attr;
};

// Each case gets a new 25-row screen and a new console, so no colour or character set chosen by
// one case carries into the next.
TEST(ChildConsole, OutputBecomesCellsAndAttributes) {
  // SGR colours go from ANSI order to BIOS order. In "cyan background", 46 is ANSI 6, which is
  // BIOS 3, over the default foreground 7, giving 0x37. In "reverse with colours", yellow 33 (BIOS
  // 6) on blue 44 (BIOS 1) swaps to 0x61. In "bright background", 107 puts background 7 with bit 7
  // set under black, giving 0xF0. UTF-8 with no code page 437 form, and wide characters, become
  // '?'.
  const CellCase cases[] = {
      {"default colours", "A", 'A', 0x07},
      {"red (ANSI 1 is BIOS 4)", "\x1b[31mA", 'A', 0x04},
      {"blue (ANSI 4 is BIOS 1)", "\x1b[34mA", 'A', 0x01},
      {"cyan background", "\x1b[46mA", 'A', 0x37},
      {"bright red", "\x1b[91mA", 'A', 0x0C},
      {"bold brightens", "\x1b[1;34mA", 'A', 0x09},
      {"bright background sets bit 7", "\x1b[30;107mA", 'A', 0xF0},
      {"reverse swaps", "\x1b[7mA", 'A', 0x70},
      {"reverse with colours", "\x1b[33;44;7mA", 'A', 0x61},
      {"256 colours to the nearest", "\x1b[38;5;203mA", 'A', 0x0C},
      {"256 palette entry 4", "\x1b[38;5;4mA", 'A', 0x01},
      {"rgb to the nearest", "\x1b[38;2;0;170;0mA", 'A', 0x02},
      {"reset", "\x1b[31;44m\x1b[0mA", 'A', 0x07},
      {"utf-8 box drawing", "\xe2\x94\x8c", 0xDA, 0x07},
      {"utf-8 accented", "\xc3\xa9", 0x82, 0x07},
      {"dec line drawing", "\x1b(0l\x1b(B", 0xDA, 0x07},
      {"typographic quote", "\xe2\x80\x99", '\'', 0x07},
      {"no code page 437 form", "\xe2\x82\xac", '?', 0x07},
      {"wide character", "\xe4\xb8\xad", '?', 0x07},
  };
  for (const auto& c : cases) {
    VideoMemory video(Adapter::Vga, 25);
    video.cursorCol = 1;
    video.cursorRow = 1;
    ChildConsole console(video);
    console.write(c.output);
    EXPECT_EQ(video.charAt(1, 1), c.ch) << c.name;
    EXPECT_EQ(video.attrAt(1, 1), c.attr) << c.name;
  }
}

// DEC line drawing is switched on by ESC ( 0 and off by ESC ( B, and it draws a 3 by 3 box here;
// the table holds the codes expected in those cells, row by row.
TEST(ChildConsole, LineDrawingBoxAndWideCharacterFallBack) {
  VideoMemory video(Adapter::Vga, 25);
  video.cursorCol = video.cursorRow = 1;
  ChildConsole console(video);
  console.write("\x1b(0lqk\r\nx x\r\nmqj\x1b(B\r\n\xe4\xb8\xad!");
  const std::uint8_t box[3][3] = {{0xDA, 0xC4, 0xBF}, {0xB3, ' ', 0xB3}, {0xC0, 0xC4, 0xD9}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(video.charAt(c + 1, r + 1), box[r][c]) << r << "," << c;
  // The wide character on row 4 takes two cells, a '?' and then a blank, so the '!' written after
  // it lands in column 3.
  EXPECT_EQ(video.charAt(1, 4), '?');
  EXPECT_EQ(video.charAt(2, 4), ' ');
  EXPECT_EQ(video.charAt(3, 4), '!');
}

TEST(ChildConsole, StartsOnTheScreenAsItIsAndLeavesUntouchedCellsAlone) {
  VideoMemory video(Adapter::Vga, 25);
  for (int c = 1; c <= 80; ++c)
    video.put(c, 20, static_cast<std::uint8_t>(c % 2 ? 0x11 : 0x00), 0x9E);
  video.put(5, 3, 0xB1, 0x13);
  video.cursorCol = 10;
  video.cursorRow = 3;
  // The generation is compared across construction to show that opening the console writes no
  // cell.
  auto before = video.generation();
  {
    ChildConsole console(video);
    EXPECT_EQ(video.generation(), before) << "starting the console changes nothing";
    console.write("hi");
  }
  // Output starts at column 10 of row 3 and leaves the cursor at column 12. The cell at column 5
  // and the whole of row 20 lie outside what was written, so they must keep their codes and
  // attributes.
  EXPECT_EQ(video.charAt(10, 3), 'h') << "the child writes at the cursor DOS left";
  EXPECT_EQ(video.charAt(11, 3), 'i');
  EXPECT_EQ(video.cursorCol, 12);
  EXPECT_EQ(video.cursorRow, 3);
  EXPECT_EQ(video.charAt(5, 3), 0xB1);
  EXPECT_EQ(video.attrAt(5, 3), 0x13);
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(video.charAt(c, 20), c % 2 ? 0x11 : 0x00) << c;
    EXPECT_EQ(video.attrAt(c, 20), 0x9E) << c;
  }
}

TEST(ChildConsole, ScrollsTheWholeScreenAndKeepsNoScrollback) {
  VideoMemory video(Adapter::Vga, 25);
  video.put(1, 1, 'T', 0x4F);  // the shell's top row: scrolled away like on DOS
  video.cursorCol = 1;
  video.cursorRow = 25;
  ChildConsole console(video);
  std::string out;
  for (int i = 1; i <= 30; ++i) out += "\r\nline " + std::to_string(i);
  console.write(out);
  auto row = [&](int r) {
    std::string s;
    for (int c = 1; c <= 7; ++c) s += static_cast<char>(video.charAt(c, r));
    return s;
  };
  EXPECT_EQ(row(25), "line 30");
  EXPECT_EQ(row(1), "line 6 ");
  EXPECT_EQ(video.cursorRow, 25);
}

TEST(ChildConsole, NoAlternateScreen) {
  VideoMemory video(Adapter::Vga, 25);
  video.cursorCol = video.cursorRow = 1;
  ChildConsole console(video);
  // The child enters the alternate screen, clears it, writes and leaves again; there is only the
  // one screen, so leaving does not restore what was there before.
  console.write("\x1b[?1049h\x1b[2J\x1b[Hfull screen\x1b[?1049l");
  EXPECT_EQ(video.charAt(1, 1), 'f') << "its last screen stays";
}

TEST(ChildConsole, CursorVisibilityFollowsTheChild) {
  VideoMemory video(Adapter::Vga, 25);
  video.cursorStart = 6;
  video.cursorEnd = 7;
  ChildConsole console(video);
  // Hiding and then showing the cursor must keep its start and end scan lines of 6 and 7.
  console.write("\x1b[?25l");
  EXPECT_FALSE(video.cursorVisible());
  console.write("\x1b[?25h");
  EXPECT_TRUE(video.cursorVisible());
  EXPECT_EQ(video.cursorStart, 6);
  EXPECT_EQ(video.cursorEnd, 7);
}

TEST(ChildConsole, KeysAndAnswersGoToTheChild) {
  VideoMemory video(Adapter::Vga, 25);
  ChildConsole console(video);
  std::string sent;
  console.toChild = [&](std::string_view s) { sent.append(s); };
  int bells = 0;
  console.bell = [&] { ++bells; };
  // Each key press and the bytes the child must read for it, in xterm style: Ctrl turns a letter
  // into its control code, Alt puts ESC before the character, Backspace sends DEL and Ctrl+Left
  // carries modifier 5.
  struct {
    KeyPress key;
    std::string bytes;
  } keys[] = {
      {{Key::Char, U'a', 0}, "a"},          {{Key::Char, U'c', kCtrl}, "\x03"},
      {{Key::Char, U'x', kAlt}, "\x1bx"},   {{Key::Char, U'é', 0}, "\xc3\xa9"},
      {{Key::Enter, 0, 0}, "\r"},           {{Key::Backspace, 0, 0}, "\x7f"},
      {{Key::Escape, 0, 0}, "\x1b"},        {{Key::Up, 0, 0}, "\x1b[A"},
      {{Key::Left, 0, kCtrl}, "\x1b[1;5D"}, {{Key::F1, 0, 0}, "\x1bOP"},
      {{Key::F10, 0, 0}, "\x1b[21~"},
  };
  for (const auto& k : keys) {
    sent.clear();
    console.key(k.key);
    EXPECT_EQ(sent, k.bytes);
  }
  sent.clear();
  // A cursor position request is answered through toChild rather than drawn; here the reply gives
  // row 1, column 1. The BEL byte that follows calls bell exactly once.
  console.write("\x1b[6n");  // where is the cursor?
  EXPECT_EQ(sent, "\x1b[1;1R");
  console.write("\a");
  EXPECT_EQ(bells, 1);
}

}  // namespace
}  // namespace qz::host
