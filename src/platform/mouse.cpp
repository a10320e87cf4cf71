/*
 * Emulates the interrupt 33h driver over text video memory: positions are pixels, eight per cell
 * each way, clipped to a window inside the screen. The text cursor is drawn by saving the cell
 * under it and writing that cell through the screen and cursor masks. Every change erases first,
 * so the saved cell goes back before a new one is taken. Host moves and button changes become
 * event bits, passed to the installed handler when its mask selects them. Every call does nothing
 * when the driver is not installed.
 */
#include "platform/mouse.hpp"

#include <algorithm>
#include <utility>

namespace qz::platform {

MouseDriver::MouseDriver(VideoMemory& video, bool installed)
    : video_(video), installed_(installed) {
  // With 25 rows, this gives a bottom pixel of 199.
  maxY_ = video_.rows() * 8 - 1;
}

std::uint16_t MouseDriver::reset() {
  if (!installed_) return 0;
  eraseCursor();
  shown_ = false;
  minX_ = 0;
  minY_ = 0;
  maxX_ = VideoMemory::kCols * 8 - 1;
  maxY_ = video_.rows() * 8 - 1;
  // Centre of the screen, on a cell boundary as the driver reports it in text modes.
  x_ = ((maxX_ + 1) / 2) & ~7;
  y_ = ((maxY_ + 1) / 2) & ~7;
  screenMask_ = 0x77FF;
  cursorMask_ = 0x7700;
  handlerMask_ = 0;
  handler_ = nullptr;
  return 0xFFFF;
}

void MouseDriver::show() {
  if (!installed_ || shown_) return;
  shown_ = true;
  drawCursor();
}

void MouseDriver::hide() {
  if (!installed_) return;
  eraseCursor();
  shown_ = false;
}

void MouseDriver::setPosition(int px, int py) {
  if (!installed_) return;
  // The old cell must be restored before drawCursor saves the cell at the new place.
  eraseCursor();
  x_ = std::clamp(px, minX_, maxX_);
  y_ = std::clamp(py, minY_, maxY_);
  drawCursor();
}

void MouseDriver::setWindow(int minX, int minY, int maxX, int maxY) {
  if (!installed_) return;
  // The driver orders each pair and keeps the window on the screen.
  int screenMaxX = VideoMemory::kCols * 8 - 1;
  int screenMaxY = video_.rows() * 8 - 1;
  if (minX > maxX) std::swap(minX, maxX);
  if (minY > maxY) std::swap(minY, maxY);
  minX_ = std::clamp(minX, 0, screenMaxX);
  maxX_ = std::clamp(maxX, 0, screenMaxX);
  minY_ = std::clamp(minY, 0, screenMaxY);
  maxY_ = std::clamp(maxY, 0, screenMaxY);
  // Re-clamps the current position into the new window and redraws the cursor there.
  setPosition(x_, y_);
}

void MouseDriver::setTextCursor(std::uint16_t screenMask, std::uint16_t cursorMask) {
  if (!installed_) return;
  eraseCursor();
  screenMask_ = screenMask;
  cursorMask_ = cursorMask;
  drawCursor();
}

void MouseDriver::setEventHandler(std::uint16_t mask, Handler handler) {
  if (!installed_) return;
  if (mask == 0 || !handler) {
    handlerMask_ = 0;
    handler_ = nullptr;
    return;
  }
  handlerMask_ = mask;
  handler_ = std::move(handler);
}

void MouseDriver::hostMove(int px, int py) {
  if (!installed_) return;
  int nx = std::clamp(px, minX_, maxX_);
  int ny = std::clamp(py, minY_, maxY_);
  // A move that clamps to the same pixel gives no redraw and no event.
  if (nx == x_ && ny == y_) return;
  eraseCursor();
  x_ = nx;
  y_ = ny;
  drawCursor();
  notify(kMoved);
}

void MouseDriver::hostButtons(std::uint16_t buttons) {
  if (!installed_) return;
  buttons &= 0x07;
  // With old buttons 1 and new 2, pressed is 2 and released is 1, so the handler sees kRightDown |
  // kLeftUp.
  std::uint16_t pressed = static_cast<std::uint16_t>(buttons & ~buttons_);
  std::uint16_t released = static_cast<std::uint16_t>(buttons_ & ~buttons);
  buttons_ = buttons;
  std::uint16_t events = 0;
  if (pressed & 1) events |= kLeftDown;
  if (released & 1) events |= kLeftUp;
  if (pressed & 2) events |= kRightDown;
  if (released & 2) events |= kRightUp;
  if (pressed & 4) events |= kCentreDown;
  if (released & 4) events |= kCentreUp;
  if (events) notify(events);
}

void MouseDriver::refreshUnderCursor() {
  if (!cursorDrawn_) return;
  cursorDrawn_ = false;  // the cell now holds new content: take it as the one to keep
  drawCursor();
}

void MouseDriver::drawCursor() {
  if (!shown_ || cursorDrawn_) return;
  // Pixel x 320, y 96 falls in 1-based cell column 41, row 13.
  int col = x_ / 8 + 1;
  int row = y_ / 8 + 1;
  if (!video_.inside(col, row)) return;
  // The cell as a word: attribute in the high byte, character in the low byte.
  savedCell_ = static_cast<std::uint16_t>((video_.attrAt(col, row) << 8) | video_.charAt(col, row));
  // The default masks keep both bytes and then flip the attribute: 0741h & 77FFh = 0741h, and ^
  // 7700h gives 7041h.
  std::uint16_t shownCell = static_cast<std::uint16_t>((savedCell_ & screenMask_) ^ cursorMask_);
  video_.put(col, row, static_cast<std::uint8_t>(shownCell & 0xFF),
             static_cast<std::uint8_t>(shownCell >> 8));
  cursorDrawn_ = true;
  drawnCol_ = col;
  drawnRow_ = row;
}

void MouseDriver::eraseCursor() {
  if (!cursorDrawn_) return;
  video_.put(drawnCol_, drawnRow_, static_cast<std::uint8_t>(savedCell_ & 0xFF),
             static_cast<std::uint8_t>(savedCell_ >> 8));
  cursorDrawn_ = false;
}

void MouseDriver::notify(std::uint16_t events) {
  std::uint16_t hit = static_cast<std::uint16_t>(events & handlerMask_);
  if (hit == 0 || !handler_) return;
  // The local copy keeps the callable alive if it calls setEventHandler while running.
  Handler handler = handler_;  // the handler may replace itself
  handler(hit, buttons_, x_, y_);
}

}  // namespace qz::platform
