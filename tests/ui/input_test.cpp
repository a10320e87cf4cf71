/*
 * Tests the input layer: how mouse button states become one key word per chord, and how
 * readKeyOrButton merges keys and clicks into one stream. It also covers waitKey, flushInput, the
 * event handler and the mouse text cursor. Input is scripted on the test machine, and run executes
 * its body until the body returns or the script runs out, which is how the endless read loops end.
 * Button states are bit masks, as the chord cases show: 1 is left, 2 is right and 4 is centre.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui_fixture.hpp"

namespace qz::test {
namespace {

using InputTest = UiTest;

// A sequence of button states (each a step of the script) and the one word it gives.
struct ChordCase {
  const char* name;
  // The states are pressed one step at a time, and the word is reported once the state returns to
  // 0.
  std::vector<std::uint16_t> states;  // ends with 0, all buttons up
  KeyWord word;
};

TEST(MouseButtonWord, ReportedOnReleaseWithTheChordRule) {
  // The chord kept is the state with the most buttons down, and a tie keeps the earlier one. So 3
  // then 6 gives both buttons, and 7 then 1 keeps all three.
  const ChordCase cases[] = {
      {"left", {1, 0}, keys::kLeftButton},
      {"right", {2, 0}, keys::kRightButton},
      {"centre", {4, 0}, keys::kCentreButton},
      {"left then right", {1, 3, 0}, keys::kBothButtons},
      {"left then right, left let go first", {1, 3, 2, 0}, keys::kBothButtons},
      {"left and centre", {5, 0}, keys::kLeftCentre},
      {"right and centre", {6, 0}, keys::kRightCentre},
      {"all three one by one", {1, 3, 7, 0}, keys::kAllButtons},
      {"a tie keeps the earlier", {3, 6, 0}, keys::kBothButtons},
      {"fewer buttons later keep the best", {7, 1, 0}, keys::kAllButtons},
  };
  for (const ChordCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    Shell& sh = bringUpToolkit(tm);
    for (std::uint16_t s : c.states) tm.press(s);
    // A key after the buttons shows that the chord gave exactly one word before it.
    tm.key(keyFor('a'));
    std::vector<KeyWord> words;
    auto r = tm.run([&](Shell& s) {
      for (;;) words.push_back(readKeyOrButton(s));
    });
    // The endless read loop ends only when the script runs out.
    EXPECT_TRUE(r.scriptExhausted);
    EXPECT_EQ(words, (std::vector<KeyWord>{c.word, keyFor('a')}));
    // The release used up the pending event.
    EXPECT_FALSE(mouseEventPending(sh));
  }
}

TEST_F(InputTest, KeysAndClicksArriveInOrder) {
  up();
  // click takes a column, a row and an optional button, left when none is given; 2 is the right
  // button.
  tm.key(keys::kF1).click(10, 5).key(keys::kEsc).click(3, 3, 2);
  std::vector<KeyWord> words;
  tm.run([&](Shell& sh) {
    for (;;) words.push_back(readKeyOrButton(sh));
  });
  EXPECT_EQ(words,
            (std::vector<KeyWord>{keys::kF1, keys::kLeftButton, keys::kEsc, keys::kRightButton}));
}

TEST_F(InputTest, EventHandlerRecordsTheCellOfTheEvent) {
  Shell& sh = up();
  tm.mouseTo(17, 9).press(1);
  tm.run([](Shell& s) {
    // Two idle passes let the event handler record the press. The button is still down, so the
    // event stays pending.
    s.pc.idle();
    s.pc.idle();
  });
  EXPECT_EQ(sh.tk.eventButtons, 1);
  EXPECT_EQ(sh.tk.eventColumn, 17);
  EXPECT_EQ(sh.tk.eventRow, 9);
  EXPECT_TRUE(mouseEventPending(sh));
  // Turning events off drops the pending event and clears the recorded buttons.
  disableMouseEvents(sh);
  EXPECT_FALSE(mouseEventPending(sh));
  EXPECT_EQ(sh.tk.eventButtons, 0);
}

TEST_F(InputTest, ClicksAreIgnoredWhileEventsAreOff) {
  Shell& sh = up();
  disableMouseEvents(sh);
  tm.click(10, 5).key(keyFor('z'));
  KeyWord k = 0;
  // The click is skipped, so the first word read is the key.
  tm.run([&](Shell& s) { k = readKeyOrButton(s); });
  EXPECT_EQ(k, keyFor('z'));
}

TEST_F(InputTest, WaitKeyDiscardsWhatWasPendingBeforeAndAfter) {
  Shell& sh = up();
  // Keys already buffered before waitKey are discarded, so the word read is the scripted a, not x.
  sh.pc.keyboard.push(keyFor('x'));
  sh.pc.keyboard.push(keyFor('y'));
  tm.key(keyFor('a'));
  KeyWord k = 0;
  tm.run([&](Shell& s) {
    k = waitKey(s);
    // A key typed while the word is handled is gone afterwards as well.
    s.pc.keyboard.push(keyFor('q'));
    flushInput(s);
  });
  EXPECT_EQ(k, keyFor('a'));
  EXPECT_FALSE(keyPending(sh));
}

TEST_F(InputTest, MouseTextCursorIsInVideoMemoryOnlyWhileShown) {
  Shell& sh = up();
  // With these masks the cursor cell shows character 0x12 in foreground 14 over the cell's own
  // background. The cell below is written as 7 on 1, so it shows as 0x1E.
  setMouseTextCursor(sh, 0xF000, 0x0E12);
  mouseGotoCell(sh, 30, 12);
  writeAtDirect(sh, 30, 12, "A", 7, 1);  // mouse still hidden

  showMouse(sh);
  EXPECT_TRUE(sh.tk.mouseShown);
  EXPECT_EQ(tm.charAt(30, 12), 0x12);  // the check mark
  EXPECT_EQ(tm.attrAt(30, 12), 0x1E);  // yellow, background kept

  // A write under the shown cursor: the cursor comes back over the new cell.
  writeAt(sh, 29, 12, "xBy", 2, 4);
  EXPECT_EQ(tm.charAt(30, 12), 0x12);
  EXPECT_EQ(tm.attrAt(30, 12), 0x4E);
  EXPECT_TRUE(sh.tk.mouseShown);

  hideMouse(sh);
  // Hides don't accumulate, so one show after two hides brings the cursor back.
  hideMouse(sh);  // a second hide needs no second show
  EXPECT_EQ(tm.charAt(30, 12), 'B');
  EXPECT_EQ(tm.attrAt(30, 12), 0x42);
  showMouse(sh);
  EXPECT_EQ(tm.charAt(30, 12), 0x12);
}

TEST_F(InputTest, MousePositionInCells) {
  Shell& sh = up();
  mouseGotoCell(sh, 12, 7);
  EXPECT_EQ(mouseColumn(sh), 12);
  EXPECT_EQ(mouseRow(sh), 7);
  struct Box {
    int x1, y1, x2, y2;
    bool in;
  };
  for (const Box& b :
       {Box{12, 7, 12, 7, true}, Box{1, 1, 12, 7, true}, Box{12, 7, 80, 25, true},
        Box{13, 1, 80, 25, false}, Box{1, 8, 80, 25, false}, Box{1, 1, 11, 25, false}}) {
    // Boxes include all four edges; a box that stops one column or row short of the mouse does not
    // contain it.
    EXPECT_EQ(mouseInBox(sh, b.x1, b.y1, b.x2, b.y2), b.in)
        << b.x1 << "," << b.y1 << "-" << b.x2 << "," << b.y2;
  }
  // Positions outside 80 × 25 are ignored, so the mouse stays at 12,7.
  mouseGotoCell(sh, 81, 3);  // outside the mouse window: not moved
  mouseGotoCell(sh, 5, 26);
  EXPECT_EQ(mouseColumn(sh), 12);
  EXPECT_EQ(mouseRow(sh), 7);
  mouseGotoCell(sh, 80, 25);
  EXPECT_EQ(mouseColumn(sh), 80);
  EXPECT_EQ(mouseRow(sh), 25);
}

TEST(NoMouse, MouseOperationsAreSilentAndOnlyKeysArrive) {
  TestMachine tm;
  tm.config.mouse = false;
  Shell& sh = bringUpToolkit(tm);
  EXPECT_FALSE(sh.tk.mousePresent);
  // With no mouse, showing it and setting its cursor leave video memory unchanged, and position
  // queries give 0.
  const auto before = screenBytes(sh);
  showMouse(sh);
  setMouseTextCursor(sh, 0xF000, 0x0E12);
  EXPECT_FALSE(sh.tk.mouseShown);
  EXPECT_EQ(screenBytes(sh), before);
  EXPECT_FALSE(mouseInBox(sh, 1, 1, 80, 25));
  EXPECT_EQ(mouseColumn(sh), 0);
  EXPECT_EQ(mouseRow(sh), 0);
  // The scripted click is not reported, so Enter is the first word.
  tm.click(5, 5).key(keys::kEnter);
  KeyWord k = 0;
  tm.run([&](Shell& s) { k = readKeyOrButton(s); });
  EXPECT_EQ(k, keys::kEnter);
}

}  // namespace
}  // namespace qz::test
