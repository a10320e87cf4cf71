/*
 * Provides the shell's low-level text drawing. Writes, fills, frames and shadows go through
 * putClipped or recolourRun, which cut each run to the visible rows and columns before calling the
 * kit's video writes. The centred-line helpers instead use the kit's window cursor. The public
 * drawing functions hold a MouseHidden guard for their duration; writeAtDirect is the same write
 * without it.
 */
#include "ui/draw.hpp"

#include <algorithm>
#include <string>

#include "ui/mouse_hidden.hpp"

namespace qz {

namespace {

// Foreground goes in the low nibble and background in the high one, so fg 15 on bg 1 gives 1Fh.
std::uint8_t attrOf(int fg, int bg) {
  return static_cast<std::uint8_t>((fg + 16 * bg) & 0xFF);
}

// Writes the part of the text that falls on the screen; nothing wraps to the next row.
void putClipped(Shell& sh, int column, int row, std::string_view text, std::uint8_t attr) {
  if (row < 1 || row > sh.pc.video.rows() || text.empty()) return;
  // A start left of column 1 drops the leading characters: "HELLO" at column -2 skips 3 and writes
  // "LO" at column 1.
  std::size_t skip = column < 1 ? static_cast<std::size_t>(1 - column) : 0;
  if (skip >= text.size()) return;
  int start = column + static_cast<int>(skip);
  if (start > platform::VideoMemory::kCols) return;
  // Counts the cells from start to the last column; with 80 columns and start 78, at most 3
  // characters are written.
  std::size_t room = static_cast<std::size_t>(platform::VideoMemory::kCols - start + 1);
  sh.pc.kit.fastWrite(start, row, text.substr(skip, std::min(room, text.size() - skip)), attr);
}

// Changes the attribute of the cells from..to on one row, clipped to the screen.
void recolourRun(Shell& sh, int row, int from, int to, std::uint8_t attr) {
  if (row < 1 || row > sh.pc.video.rows()) return;
  from = std::max(from, 1);
  to = std::min(to, platform::VideoMemory::kCols);
  if (from > to) return;
  sh.pc.kit.changeAttr(from, row, to - from + 1, attr);
}

int textLength(std::string_view text) {
  return static_cast<int>(text.size());
}

}  // namespace

void writeAt(Shell& sh, int column, int row, std::string_view text, int fg, int bg) {
  MouseHidden hidden(sh);
  writeAtDirect(sh, column, row, text, fg, bg);
}

void writeAtDirect(Shell& sh, int column, int row, std::string_view text, int fg, int bg) {
  putClipped(sh, column, row, text, attrOf(fg, bg));
}

void fillBox(Shell& sh, int x1, int y1, int x2, int y2, char ch, int fg, int bg) {
  // The run length is capped at the screen width; rows off the screen are skipped by putClipped.
  int count = std::min(x2 - x1 + 1, platform::VideoMemory::kCols);
  if (count <= 0) return;
  const std::string run(static_cast<std::size_t>(count), ch);
  for (int row = y1; row <= y2; ++row) putClipped(sh, x1, row, run, attrOf(fg, bg));
}

void drawFrame(Shell& sh, int x1, int y1, int x2, int y2, int fg, int bg) {
  // Single-line box characters of code page 437.
  constexpr char kHorizontal = '\xC4', kVertical = '\xB3', kTopLeft = '\xDA', kTopRight = '\xBF',
                 kBottomLeft = '\xC0', kBottomRight = '\xD9';
  MouseHidden hidden(sh);
  setColours(sh, fg, bg);
  fillBox(sh, x1, y1, x2, y2, ' ', fg, bg);
  const std::uint8_t attr = attrOf(fg, bg);
  // The frame sits one column inside x1 and x2. For x1 10 and x2 20 the corners are at 11 and 19,
  // and the 7-character edges span 12 to 18; this test keeps that length at least 1.
  if (x2 - 2 >= x1 + 2) {
    const std::string line(static_cast<std::size_t>(x2 - x1 - 3), kHorizontal);
    putClipped(sh, x1 + 2, y1, line, attr);
    putClipped(sh, x1 + 2, y2, line, attr);
  }
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    putClipped(sh, x1 + 1, row, std::string(1, kVertical), attr);
    putClipped(sh, x2 - 1, row, std::string(1, kVertical), attr);
  }
  putClipped(sh, x1 + 1, y1, std::string(1, kTopLeft), attr);
  putClipped(sh, x2 - 1, y1, std::string(1, kTopRight), attr);
  putClipped(sh, x1 + 1, y2, std::string(1, kBottomLeft), attr);
  putClipped(sh, x2 - 1, y2, std::string(1, kBottomRight), attr);
}

void drawShadow(Shell& sh, int colour, int x1, int y1, int x2, int y2) {
  MouseHidden hidden(sh);
  const std::uint8_t attr = attrOf(sh.tk.roles.lightGray, colour);
  // Only attributes change, so the text under the shadow stays visible. The shadow is two columns
  // to the right of the frame, down to one row below it, plus the row beneath from x1+1.
  for (int row = y1; row <= y2 + 1; ++row) recolourRun(sh, row, x2 + 3, x2 + 4, attr);
  recolourRun(sh, y2 + 2, x1 + 1, x2 + 4, attr);
}

void writeCentred(Shell& sh, int row, std::string_view text, int fg, int bg) {
  // Centred on column 40: "ABCDE" starts at 38.
  writeAt(sh, 40 - textLength(text) / 2, row, text, fg, bg);
}

void writeCentredLine(Shell& sh, std::string_view text) {
  auto& kit = sh.pc.kit;
  MouseHidden hidden(sh);
  setColours(sh, sh.st.normalFg, sh.st.normalBg);
  const auto win = kit.currentWindow();
  const int span = win.right - win.left;  // window width - 1: the cursor never wraps
  const int row = kit.whereY();
  const int len = textLength(text);
  kit.gotoXY(1, row);
  kit.write(std::string(static_cast<std::size_t>(std::max(span, 0)), ' '));
  // With span 79 and a 10-character text the text starts at column 36; an odd length moves it one
  // column further left.
  kit.gotoXY(span / 2 - len / 2 - len % 2 + 2, row);
  kit.write(text);
  kit.writeLn();
}

void writeCentredLineBright(Shell& sh, std::string_view text) {
  auto& kit = sh.pc.kit;
  MouseHidden hidden(sh);
  setColours(sh, sh.st.normalFg, sh.st.normalBg);
  const auto win = kit.currentWindow();
  const int span = win.right - win.left;
  const int row = kit.whereY();
  const int len = textLength(text);
  kit.gotoXY(1, row);
  // One column less is cleared, and the text starts one column earlier than in writeCentredLine,
  // leaving room for the blank on each side of the bright text.
  kit.write(std::string(static_cast<std::size_t>(std::max(span - 1, 0)), ' '));
  kit.gotoXY(span / 2 - len / 2 - len % 2 + 1, row);
  kit.textColor(15);
  std::string padded = " ";
  padded += text;
  padded += ' ';
  kit.write(padded);
  // Normal colours are restored before the line ends, so later writes are not bright.
  setColours(sh, sh.st.normalFg, sh.st.normalBg);
  kit.writeLn();
}

void setColours(Shell& sh, int fg, int bg) {
  sh.pc.kit.textColor(fg);
  sh.pc.kit.textBackground(bg);
}

std::uint16_t readCell(Shell& sh, int row, int column) {
  // readCell takes the row first, while the kit takes the column first.
  return sh.pc.kit.readCell(column, row);
}

}  // namespace qz
