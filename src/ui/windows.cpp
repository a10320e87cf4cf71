/*
 * Saves and restores whole text screens, in numbered slots and on a stack that backs nested pop-up
 * windows. Each record holds a copy of video memory with the cursor position and text window.
 * openWindow captures the screen into the record at the current depth before drawing, and
 * closeWindows steps the depth back and copies that record over the screen. Records are charged to
 * the program's heap when created, then reused.
 */
#include "ui/windows.hpp"

#include <algorithm>
#include <cstring>

#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/sound.hpp"

namespace qz {

namespace {

// Heap cost of one record as the program lays it out: the cells, cursor column and row,
// and the two windows of four bytes.
constexpr std::size_t kSnapshotHeapBytes = 4000 + 1 + 1 + 4 + 4;

// Six records allow five open windows, since opening at depth d captures into record d and
// describes the new window in record d + 1.
constexpr int kWindowLevels = 6;
constexpr int kMaxWindowDepth = kWindowLevels - 1;

std::unique_ptr<ScreenSnapshot> newRecord(Shell& sh) {
  sh.pc.heap.allocate(kSnapshotHeapBytes);
  return std::make_unique<ScreenSnapshot>();
}

void capture(Shell& sh, ScreenSnapshot& rec) {
  std::memcpy(rec.cells.data(), sh.pc.video.bytes(), rec.cells.size());
  rec.cursorColumn = static_cast<std::uint8_t>(sh.pc.kit.whereX());
  rec.cursorRow = static_cast<std::uint8_t>(sh.pc.kit.whereY());
  rec.savedWindow = sh.pc.kit.currentWindow();
}

void putBackCells(Shell& sh, const ScreenSnapshot& rec) {
  std::memcpy(sh.pc.video.bytes(), rec.cells.data(), rec.cells.size());
  sh.pc.video.touch();
  // Should the mouse cursor be on the screen, the driver takes the new cell under it.
  sh.pc.mouse.refreshUnderCursor();
}

void putBackWindowAndCursor(Shell& sh, const ScreenSnapshot& rec) {
  sh.pc.kit.setWindowRaw(rec.savedWindow);
  sh.pc.kit.gotoXY(rec.cursorColumn, rec.cursorRow);
}

void setCursorShape(Shell& sh, std::uint8_t start, std::uint8_t end) {
  sh.pc.video.cursorStart = start;
  sh.pc.video.cursorEnd = end;
  sh.pc.video.touch();
}

}  // namespace

void saveSnapshot(Shell& sh, int slot) {
  if (slot < 1 || slot > 7) return;
  auto& rec = sh.tk.slots[static_cast<std::size_t>(slot)];
  // A slot's record is created on its first save and overwritten afterwards, so the heap is
  // charged once per slot.
  if (!rec) rec = newRecord(sh);
  capture(sh, *rec);
}

void restoreSnapshot(Shell& sh, int slot) {
  if (slot < 1 || slot > 7) return;
  const auto& rec = sh.tk.slots[static_cast<std::size_t>(slot)];
  if (!rec) return;  // never saved: nothing to put back
  putBackCells(sh, *rec);
  putBackWindowAndCursor(sh, *rec);
}

void allocateWindowStack(Shell& sh) {
  for (auto& rec : sh.tk.windowStack) {
    if (!rec) rec = newRecord(sh);
  }
  sh.tk.windowStack[0]->ownWindow = platform::TextWindow{1, 1, 80, 25};
}

void openWindow(Shell& sh, int frameFg, int bg, int x1, int y1, int x2, int y2) {
  const bool mouseWasShown = sh.tk.mouseShown;
  // The mouse cursor is hidden while the screen is copied and redrawn, so the captured cells hold
  // no cursor and no drawing goes under the driver's saved cell.
  if (mouseWasShown) hideMouse(sh);
  hideTextCursor(sh);

  // At depth five the call draws nothing and leaves the depth as it is.
  if (sh.tk.windowDepth < kMaxWindowDepth) {
    if (!sh.tk.windowStack[0]) allocateWindowStack(sh);
    capture(sh, *sh.tk.windowStack[sh.tk.windowDepth]);
    ++sh.tk.windowDepth;
    auto& level = *sh.tk.windowStack[sh.tk.windowDepth];
    level.ownWindow = platform::TextWindow{x1, y1, x2, y2};
    level.cursorColumn = 1;
    level.cursorRow = 1;

    sh.pc.kit.window(x1, y1, x2, y2);
    fillBox(sh, x1, y1, x2, y2, ' ', sh.tk.roles.black, bg);
    // The frame sits two columns and one row outside the filled box: a box from (10, 5) to (20, 5)
    // gets a frame from (8, 4) to (22, 6).
    drawFrame(sh, x1 - 2, y1 - 1, x2 + 2, y2 + 1, frameFg, bg);
  }

  if (mouseWasShown) showMouse(sh);
  if (sh.st.soundOn) chirpUp(sh);
}

void closeWindows(Shell& sh, int count) {
  const bool mouseWasShown = sh.tk.mouseShown;
  if (mouseWasShown) hideMouse(sh);
  hideTextCursor(sh);

  for (int i = 0; i < count; ++i) {
    if (sh.tk.windowDepth > 0) {
      --sh.tk.windowDepth;
      const auto& rec = *sh.tk.windowStack[sh.tk.windowDepth];
      putBackCells(sh, rec);
      setColours(sh, sh.st.normalFg, sh.st.normalBg);
      putBackWindowAndCursor(sh, rec);
    }
    if (sh.st.soundOn) chirpDown(sh);
  }

  if (mouseWasShown) showMouse(sh);
}

void hideTextCursor(Shell& sh) {
  setCursorShape(sh, 15, 0);
}

void showTextCursor(Shell& sh) {
  setCursorShape(sh, sh.tk.savedCursorStart, sh.tk.savedCursorEnd);
}

}  // namespace qz
