/*
 * Emulates a console-style text window over video memory. The window bounds are absolute screen
 * cells, while gotoXY and whereX/whereY use 1-based coordinates relative to the window. write
 * keeps its own column and row while walking the text, scrolls only the window's rectangle, and
 * stores the cursor back once at the end. readLine takes keys through the machine and echoes them
 * with write, and the bell goes through the machine's speaker and delay.
 */
#include "platform/screen_kit.hpp"

#include <algorithm>

#include "platform/machine.hpp"

namespace qz::platform {

namespace {
constexpr char kBel = 7, kBs = 8, kLf = 10, kCr = 13;
constexpr std::uint16_t kBellHz = 800;
constexpr std::uint32_t kBellMs = 200;
}  // namespace

ScreenKit::ScreenKit(Machine& pc, VideoMemory& video) : pc_(pc), video_(video) {
  // The default window's bottom is the last screen row, whatever the row count of the video mode.
  win_.bottom = video_.rows();
}

void ScreenKit::window(int left, int top, int right, int bottom) {
  // Any corner off the screen or a reversed pair leaves both the window and the cursor as they
  // were.
  if (left < 1 || top < 1 || right > VideoMemory::kCols || bottom > video_.rows() || left > right ||
      top > bottom) {
    return;
  }
  win_ = {left, top, right, bottom};
  gotoXY(1, 1);
}

void ScreenKit::gotoXY(int col, int row) {
  // In a window from column 41 to 80, col 41 is refused as beyond its 40 columns.
  if (col < 1 || row < 1 || col > win_.right - win_.left + 1 || row > win_.bottom - win_.top + 1)
    return;
  video_.cursorCol = win_.left + col - 1;
  video_.cursorRow = win_.top + row - 1;
  video_.touch();
}

int ScreenKit::whereX() const {
  return video_.cursorCol - win_.left + 1;
}
int ScreenKit::whereY() const {
  return video_.cursorRow - win_.top + 1;
}

void ScreenKit::write(std::string_view text) {
  // Output starts inside the window even when the cursor was left outside it.
  int col = std::clamp(video_.cursorCol, win_.left, win_.right);
  int row = std::clamp(video_.cursorRow, win_.top, win_.bottom);
  auto lineFeed = [&] {
    if (row < win_.bottom) {
      ++row;
    } else {
      // On the bottom row the window scrolls and row stays put.
      scrollUp();
    }
  };
  for (char c : text) {
    switch (c) {
      case kCr:
        col = win_.left;
        break;
      case kLf:
        lineFeed();
        break;
      case kBs:
        if (col > win_.left) --col;
        break;
      case kBel:
        pc_.sound(kBellHz);
        pc_.delay(kBellMs);
        pc_.noSound();
        break;
      default:
        video_.put(col, row, static_cast<std::uint8_t>(c), textAttr);
        // Writing into the right column wraps to the next line at once, scrolling if needed.
        if (++col > win_.right) {
          col = win_.left;
          lineFeed();
        }
        break;
    }
  }
  video_.cursorCol = col;
  video_.cursorRow = row;
  video_.touch();
}

void ScreenKit::writeLn(std::string_view text) {
  write(text);
  newLine();
}

void ScreenKit::newLine() {
  write("\r\n");
}

void ScreenKit::scrollUp() {
  for (int row = win_.top; row < win_.bottom; ++row) {
    for (int col = win_.left; col <= win_.right; ++col) {
      // Each row takes the cell below it, top down, so no row is read after it has been
      // overwritten.
      video_.put(col, row, video_.charAt(col, row + 1), video_.attrAt(col, row + 1));
    }
  }
  for (int col = win_.left; col <= win_.right; ++col) video_.put(col, win_.bottom, ' ', textAttr);
}

void ScreenKit::clrScr() {
  for (int row = win_.top; row <= win_.bottom; ++row) {
    for (int col = win_.left; col <= win_.right; ++col) video_.put(col, row, ' ', textAttr);
  }
  gotoXY(1, 1);
}

void ScreenKit::clrEol() {
  int row = video_.cursorRow;
  if (row < win_.top || row > win_.bottom) return;
  // A cursor left of the window clears from the window's left edge.
  for (int col = std::max(video_.cursorCol, win_.left); col <= win_.right; ++col) {
    video_.put(col, row, ' ', textAttr);
  }
}

void ScreenKit::fastWrite(int col, int row, std::string_view text, std::uint8_t attr) {
  for (char c : text) {
    // Stops at the screen's right edge rather than wrapping to the next row.
    if (col > VideoMemory::kCols) break;
    video_.put(col, row, static_cast<std::uint8_t>(c), attr);  // cells off the screen are skipped
    ++col;
  }
}

std::uint16_t ScreenKit::readCell(int col, int row) const {
  // The character goes in the high byte here, the reverse of the mouse driver's cell word.
  return static_cast<std::uint16_t>((video_.charAt(col, row) << 8) | video_.attrAt(col, row));
}

void ScreenKit::changeAttr(int col, int row, int count, std::uint8_t attr) {
  for (int i = 0; i < count && col + i <= VideoMemory::kCols; ++i)
    video_.putAttr(col + i, row, attr);
}

std::string ScreenKit::readLine(std::size_t maxLength) {
  std::string line;
  for (;;) {
    std::uint16_t key = pc_.readKeyWord();
    auto ch = static_cast<std::uint8_t>(key & 0xFF);
    if (ch == kCr) break;
    if (ch == kBs) {
      if (!line.empty()) {
        line.pop_back();
        // Back, blank, back erases the last echoed character on screen.
        write("\b \b");
      }
      continue;
    }
    // Keys without a character (function and cursor keys) and control codes are not taken.
    if (ch < 0x20 || ch == 0x7F) continue;
    // Keys past maxLength are dropped, but input goes on until Enter.
    if (line.size() >= maxLength) continue;
    line.push_back(static_cast<char>(ch));
    write(std::string_view(line).substr(line.size() - 1));
  }
  newLine();
  return line;
}

void ScreenKit::reinitAfterChild() {
  // Pulls the cursor back onto the screen, since a child may leave it anywhere.
  win_ = {1, 1, VideoMemory::kCols, video_.rows()};
  video_.cursorCol = std::clamp(video_.cursorCol, 1, VideoMemory::kCols);
  video_.cursorRow = std::clamp(video_.cursorRow, 1, video_.rows());
  video_.touch();
}

}  // namespace qz::platform
