/*
 * Tracks the mouse driver for the toolkit: whether one answered, whether its cursor is shown and
 * the last button event it reported, converting between driver pixels and one-based text cells.
 * Apart from resetMouse, each call first checks mousePresent and, without a driver, does nothing
 * or returns zero or false. resetMouse must run first, as it alone sets mousePresent.
 * enableMouseEvents hooks a handler that fills the event record the input code polls.
 */
#include <cstdint>

#include "ui/input.hpp"

namespace qz {

namespace {

// Pixels per text cell in the 80-column modes.
constexpr int kCellPixels = 8;

// Pixels 0 to 7 give column 1 and pixel 639 gives column 80.
int cellColumn(int px) {
  return px / kCellPixels + 1;
}
int cellRow(int py) {
  return py / kCellPixels + 1;
}

void clearEventRecord(ToolkitState& tk) {
  tk.eventButtons = 0;
  tk.eventColumn = 0;
  tk.eventRow = 0;
}

}  // namespace

void resetMouse(Shell& sh) {
  auto& tk = sh.tk;
  clearEventRecord(tk);
  tk.eventsEnabled = false;  // a driver reset drops the event handler
  sh.tk.mousePresent = false;
  // A driver counts as present only when its reset answers 0xFFFF.
  if (sh.pc.mouse.installed()) sh.tk.mousePresent = sh.pc.mouse.reset() == 0xFFFF;
  sh.tk.mouseShown = false;
}

void showMouse(Shell& sh) {
  if (!sh.tk.mousePresent || sh.tk.mouseShown) return;
  sh.pc.mouse.show();
  sh.tk.mouseShown = true;
}

void hideMouse(Shell& sh) {
  if (!sh.tk.mousePresent || !sh.tk.mouseShown) return;
  sh.pc.mouse.hide();
  sh.tk.mouseShown = false;
}

void enableMouseEvents(Shell& sh) {
  if (!sh.tk.mousePresent || sh.tk.eventsEnabled) return;
  ToolkitState& tk = sh.tk;
  // Runs as the driver's event handler: records the last event and nothing else.
  sh.pc.mouse.setEventHandler(0x7F, [&tk](std::uint16_t, std::uint16_t buttons, int px, int py) {
    tk.eventButtons = buttons & 7;
    tk.eventColumn = cellColumn(px);
    tk.eventRow = cellRow(py);
  });
  tk.eventsEnabled = true;
}

void disableMouseEvents(Shell& sh) {
  if (!sh.tk.mousePresent) return;
  sh.pc.mouse.setEventHandler(0, {});
  sh.tk.eventsEnabled = false;
  // Cleared after unhooking, so a press recorded earlier no longer counts as a pending event.
  clearEventRecord(sh.tk);
}

int mouseColumn(Shell& sh) {
  if (!sh.tk.mousePresent) return 0;
  return cellColumn(sh.pc.mouse.pixelX());
}

int mouseRow(Shell& sh) {
  if (!sh.tk.mousePresent) return 0;
  return cellRow(sh.pc.mouse.pixelY());
}

bool mouseInBox(Shell& sh, int x1, int y1, int x2, int y2) {
  if (!sh.tk.mousePresent) return false;
  const int col = mouseColumn(sh);
  const int row = mouseRow(sh);
  return col >= x1 && col <= x2 && row >= y1 && row <= y2;
}

void mouseGotoCell(Shell& sh, int column, int row) {
  if (!sh.tk.mousePresent) return;
  if (column < 1 || column > platform::VideoMemory::kCols || row < 1 || row > sh.pc.video.rows()) {
    return;
  }
  // The inverse of cellColumn and cellRow: column 80, row 25 moves the pointer to pixel (632,
  // 192).
  sh.pc.mouse.setPosition((column - 1) * kCellPixels, (row - 1) * kCellPixels);
}

void setMouseTextCursor(Shell& sh, std::uint16_t screenMask, std::uint16_t cursorMask) {
  if (!sh.tk.mousePresent) return;
  sh.pc.mouse.setTextCursor(screenMask, cursorMask);
}

}  // namespace qz
