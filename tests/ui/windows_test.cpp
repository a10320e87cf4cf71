/*
 * Checks the window stack, the snapshot slots and the text cursor that the toolkit draws on the
 * test machine's text screen. Most tests paint a pattern, take screenBytes before and after a
 * call, and compare the bytes, the current text window and the cursor position. openWindow's last
 * four arguments are the inner window's left, top, right and bottom. closeWindows pops a given
 * number of windows off a stack at most five deep, and extra closes only make sound.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/draw.hpp"
#include "ui/windows.hpp"
#include "ui_fixture.hpp"

namespace qz::test {
namespace {

using WindowsTest = UiTest;

// Heap bytes charged for one window or snapshot record, as measured by the heap tests below.
constexpr std::size_t kRecordBytes = 4010;

// Builds a string of n copies of s; the box-drawing characters are several bytes each, so
// std::string(n, c) cannot build them.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Compares only the four edges of the two windows.
bool sameWindow(const platform::TextWindow& a, const platform::TextWindow& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The frame lies one cell outside the inner window 28..52 by 18, with a blank column on each side,
// so columns 26..54 on rows 17..19 change. Attribute 0x5D is (5 << 4) | 13, taken from the
// arguments 13 and 5. Columns 25 and 55 and rows 16 and 20 keep the pattern.
TEST_F(WindowsTest, FrameGeometryOfAOneRowWindow) {
  Shell& sh = up();
  paintPattern(sh);
  const auto before = screenBytes(sh);
  openWindow(sh, 13, 5, 28, 18, 52, 18);
  EXPECT_EQ(sh.tk.windowDepth, 1);
  EXPECT_TRUE(sameWindow(sh.pc.kit.currentWindow(), {28, 18, 52, 18}));
  // The 25 dashes span the inner columns 28..52.
  EXPECT_EQ(tm.textAt(26, 17, 29), " ┌" + repeat("─", 25) + "┐ ");
  EXPECT_EQ(tm.textAt(26, 18, 29), " │" + std::string(25, ' ') + "│ ");
  EXPECT_EQ(tm.textAt(26, 19, 29), " └" + repeat("─", 25) + "┘ ");
  for (int row = 17; row <= 19; ++row) {
    // Video memory is 160 bytes per row with the character byte first, so the attribute of (col,
    // row) sits at (row - 1) * 160 + (col - 1) * 2 + 1.
    for (int col = 26; col <= 54; ++col) EXPECT_EQ(tm.attrAt(col, row), 0x5D);
    for (int col : {25, 55})
      EXPECT_EQ(tm.attrAt(col, row), before[(row - 1) * 160 + (col - 1) * 2 + 1]);
  }
  EXPECT_EQ(tm.charAt(40, 16), before[15 * 160 + 39 * 2]);
  EXPECT_EQ(tm.charAt(40, 20), before[19 * 160 + 39 * 2]);
  // Opening a window hides the text cursor.
  EXPECT_FALSE(sh.pc.video.cursorVisible());
}

// One closeWindows call undoes all three opens. It brings back the screen bytes, window and cursor
// from before the first open, but resets the colours to 0x07 rather than the earlier 0x2F.
TEST_F(WindowsTest, ThreeNestedWindowsClosedInOneCall) {
  Shell& sh = up();
  paintPattern(sh);
  sh.pc.kit.window(5, 4, 60, 20);
  sh.pc.kit.gotoXY(7, 3);
  sh.pc.kit.textAttr = 0x2F;
  const auto before = screenBytes(sh);

  openWindow(sh, 15, 1, 10, 5, 40, 8);
  sh.pc.kit.write("first");
  openWindow(sh, 14, 4, 20, 10, 50, 12);
  sh.pc.kit.write("second");
  openWindow(sh, 11, 3, 30, 15, 70, 15);
  sh.pc.kit.write("third");
  EXPECT_EQ(sh.tk.windowDepth, 3);
  EXPECT_EQ(tm.textAt(30, 15, 5), "third");

  closeWindows(sh, 3);
  EXPECT_EQ(sh.tk.windowDepth, 0);
  EXPECT_EQ(screenBytes(sh), before);
  EXPECT_TRUE(sameWindow(sh.pc.kit.currentWindow(), {5, 4, 60, 20}));
  EXPECT_EQ(sh.pc.kit.whereX(), 7);
  EXPECT_EQ(sh.pc.kit.whereY(), 3);
  EXPECT_EQ(sh.pc.kit.textAttr, 0x07);  // normal colours after a close
}

// Closing the second window restores the screen as it stood after "inside" was written in the
// first, along with the first window and its cursor position.
TEST_F(WindowsTest, ClosingOneOfTwoKeepsTextWrittenInTheFirst) {
  Shell& sh = up();
  openWindow(sh, 15, 1, 10, 5, 40, 8);
  sh.pc.kit.gotoXY(2, 2);
  sh.pc.kit.write("inside");
  const auto withFirst = screenBytes(sh);
  const int x = sh.pc.kit.whereX(), y = sh.pc.kit.whereY();
  openWindow(sh, 14, 4, 20, 7, 50, 12);
  closeWindows(sh, 1);
  EXPECT_EQ(screenBytes(sh), withFirst);
  EXPECT_TRUE(sameWindow(sh.pc.kit.currentWindow(), {10, 5, 40, 8}));
  EXPECT_EQ(sh.pc.kit.whereX(), x);
  EXPECT_EQ(sh.pc.kit.whereY(), y);
}

// Window i opens at 5 + 2i, 2 + 3i, 30 + 2i, 3 + 3i; window 1 is 7, 5, 32, 6. A sixth open past
// depth 5 draws nothing and leaves the window unchanged. The matching close then removes the fifth
// window, giving back the screen saved before the fifth open.
TEST_F(WindowsTest, SixthWindowIsNotOpenedAndItsCloseClosesTheFifth) {
  Shell& sh = up();
  paintPattern(sh);
  std::array<std::uint8_t, 4000> beforeFifth{};
  for (int i = 1; i <= 5; ++i) {
    if (i == 5) beforeFifth = screenBytes(sh);
    openWindow(sh, 15, i, 5 + 2 * i, 2 + 3 * i, 30 + 2 * i, 3 + 3 * i);
  }
  EXPECT_EQ(sh.tk.windowDepth, 5);
  const auto withFive = screenBytes(sh);
  const auto winFive = sh.pc.kit.currentWindow();

  openWindow(sh, 15, 6, 50, 20, 70, 22);
  EXPECT_EQ(sh.tk.windowDepth, 5);
  EXPECT_EQ(screenBytes(sh), withFive);
  EXPECT_TRUE(sameWindow(sh.pc.kit.currentWindow(), winFive));

  closeWindows(sh, 1);  // the caller's close of the sixth
  EXPECT_EQ(sh.tk.windowDepth, 4);
  EXPECT_EQ(screenBytes(sh), beforeFifth);
}

// A close with no window open leaves the screen and depth unchanged. With sound on, it still plays
// one falling chirp, counted by its 2000 Hz start and 400 Hz end.
TEST_F(WindowsTest, SurplusClosesOnlySound) {
  Shell& sh = up();
  paintPattern(sh);
  const auto before = screenBytes(sh);
  sh.st.soundOn = true;
  closeWindows(sh, 1);
  EXPECT_EQ(screenBytes(sh), before);
  EXPECT_EQ(sh.tk.windowDepth, 0);
  EXPECT_EQ(tm.toneCount(2000), 1);  // one falling chirp
  EXPECT_EQ(tm.toneCount(400), 1);

  openWindow(sh, 15, 1, 10, 5, 20, 5);
  sh.pc.speaker.clearEvents();
  // Each of the three closes chirps, whether or not a window was open.
  closeWindows(sh, 3);  // one open, two surplus: three chirps
  EXPECT_EQ(tm.toneCount(2000), 3);
  EXPECT_EQ(screenBytes(sh), before);

  sh.st.soundOn = false;
  sh.pc.speaker.clearEvents();
  openWindow(sh, 15, 1, 10, 5, 20, 5);
  closeWindows(sh, 2);
  EXPECT_TRUE(tm.tones().empty());
}

// An open plays the rising sweep: 801 steps from 400 to 2000 Hz and then silence.
TEST_F(WindowsTest, OpeningAWindowChirpsUpWhenSoundIsOn) {
  Shell& sh = up();
  sh.st.soundOn = true;
  openWindow(sh, 15, 1, 10, 5, 20, 5);
  const auto t = tm.tones();
  ASSERT_EQ(t.size(), 802u);
  EXPECT_EQ(t.front().hz, 400u);
  EXPECT_EQ(t[800].hz, 2000u);
  EXPECT_EQ(t.back().hz, 0u);
}

// Start-up charges six window records plus a 32-byte copy of the keyboard buffer; ToolkitTest's
// exit test checks that the copy is freed.
TEST_F(WindowsTest, WindowStackIsChargedToTheHeapAtStart) {
  const std::size_t before = tm.pc().heap.inUse();
  Shell& sh = up();
  // Six window records and the 32-byte copy of the keyboard buffer.
  EXPECT_EQ(sh.pc.heap.inUse() - before, 6 * kRecordBytes + 32);
}

// A slot takes one record from the heap on its first save, and later saves reuse it. A restore
// brings back the latest save's screen, window and cursor position.
TEST_F(WindowsTest, SnapshotSlotsRestoreScreenWindowAndCursor) {
  Shell& sh = up();
  paintPattern(sh);
  sh.pc.kit.window(3, 3, 50, 20);
  sh.pc.kit.gotoXY(4, 6);
  const auto before = screenBytes(sh);
  const std::size_t heapBefore = sh.pc.heap.inUse();

  saveSnapshot(sh, 2);
  EXPECT_EQ(sh.pc.heap.inUse() - heapBefore, kRecordBytes);
  sh.pc.kit.window(1, 1, 80, 25);
  sh.pc.kit.clrScr();
  // This save overwrites the slot with the cleared screen, and the save after it replaces that
  // again with the pattern.
  saveSnapshot(sh, 2);  // the slot is allocated once
  EXPECT_EQ(sh.pc.heap.inUse() - heapBefore, kRecordBytes);
  paintPattern(sh);
  sh.pc.kit.window(3, 3, 50, 20);
  sh.pc.kit.gotoXY(4, 6);
  saveSnapshot(sh, 2);

  sh.pc.kit.window(1, 1, 80, 25);
  sh.pc.kit.clrScr();
  restoreSnapshot(sh, 2);
  EXPECT_EQ(screenBytes(sh), before);
  EXPECT_TRUE(sameWindow(sh.pc.kit.currentWindow(), {3, 3, 50, 20}));
  EXPECT_EQ(sh.pc.kit.whereX(), 4);
  EXPECT_EQ(sh.pc.kit.whereY(), 6);
}

// Slots 0, 8 and -1 allocate nothing when saved and change nothing when restored. Slot 3 is in the
// tested range but was never saved, so restoring it does nothing.
TEST_F(WindowsTest, InvalidOrUnsavedSlotsDoNothing) {
  Shell& sh = up();
  paintPattern(sh);
  const auto before = screenBytes(sh);
  const std::size_t heapBefore = sh.pc.heap.inUse();
  for (int slot : {0, 8, -1}) saveSnapshot(sh, slot);
  EXPECT_EQ(sh.pc.heap.inUse(), heapBefore);
  for (int slot : {0, 8, 3}) restoreSnapshot(sh, slot);
  EXPECT_EQ(screenBytes(sh), before);
}

// Hiding sets the cursor shape to start 15, end 0. Showing brings back the shape found at start-up
// (11, 12), not a fixed one.
TEST_F(WindowsTest, TextCursorHiddenAndShownInItsStartShape) {
  tm.pc().video.cursorStart = 11;
  tm.pc().video.cursorEnd = 12;
  Shell& sh = up();
  hideTextCursor(sh);
  EXPECT_EQ(sh.pc.video.cursorStart, 15);
  EXPECT_EQ(sh.pc.video.cursorEnd, 0);
  EXPECT_FALSE(sh.pc.video.cursorVisible());
  showTextCursor(sh);
  EXPECT_EQ(sh.pc.video.cursorStart, 11);
  EXPECT_EQ(sh.pc.video.cursorEnd, 12);
}

}  // namespace
}  // namespace qz::test
