/*
 * Tests the prompt boxes askYesNo, messageBox and centredMessage on test machines whose scripts
 * supply keys, clicks and times. After each run the tests check the answer or key word returned,
 * the box's place and colours on screen, and how long the machine clock ran. They also check the
 * toolkit's window depth, which tells whether a box is still open. A box still waiting when the
 * script runs out stays on screen, so its layout can be read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/prompts.hpp"
#include "ui_fixture.hpp"

namespace qz::test {
namespace {

using PromptsTest = UiTest;

TEST(AskYesNo, Answers) {
  struct Case {
    const char* name;
    std::function<void(TestMachine&)> input;
    bool yes;
  };
  const Case cases[] = {
      {"y", [](TestMachine& tm) { tm.key(keyFor('y')); }, true},
      {"Y", [](TestMachine& tm) { tm.key(keyFor('Y')); }, true},
      {"Enter", [](TestMachine& tm) { tm.key(keys::kEnter); }, true},
      {"left click anywhere", [](TestMachine& tm) { tm.click(2, 3, 1); }, true},
      {"Esc", [](TestMachine& tm) { tm.key(keys::kEsc); }, false},
      {"N", [](TestMachine& tm) { tm.key(keyFor('N')); }, false},
      {"right click", [](TestMachine& tm) { tm.click(40, 18, 2); }, false},
      {"other key", [](TestMachine& tm) { tm.key(keyFor('x')); }, false},
      {"function key", [](TestMachine& tm) { tm.key(keys::kF1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    Shell& sh = bringUpToolkit(tm);
    c.input(tm);
    // Starting from the opposite answer makes a prompt that never sets it fail.
    bool answer = !c.yes;
    auto r = tm.run([&](Shell& s) { answer = askYesNo(s, "Quit now?"); });
    // The prompt returns on the single scripted input instead of waiting for more.
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_EQ(answer, c.yes);
    // askYesNo leaves its window open, so the depth stays at 1.
    EXPECT_EQ(sh.tk.windowDepth, 1);  // the caller closes the window
    // The low byte of the last key, upper-cased, is stored as the last key character.
    EXPECT_EQ(sh.st.lastKeyChar, upperChar(static_cast<char>(sh.st.lastKey & 0xFF)));
  }
}

TEST_F(PromptsTest, QuestionBoxLayout) {
  Shell& sh = up();
  paintPattern(sh);
  tm.run([](Shell& s) { askYesNo(s, "Quit now?"); });  // waits: the script is empty
  // n = 9: interior from 35 to 45 on row 18, frame from 33 to 47.
  EXPECT_EQ(tm.textAt(36, 18, 9), "Quit now?");
  EXPECT_EQ(tm.attrAt(36, 18), 0x50);  // question colours, black on magenta
  EXPECT_EQ(tm.textAt(34, 17, 1), "┌");
  EXPECT_EQ(tm.textAt(46, 19, 1), "┘");
  EXPECT_EQ(tm.attrAt(34, 17), 0x5D);  // frame in light magenta
  // Shadow: two columns right of the interior, and the row below the frame.
  for (int row : {18, 19}) {
    // The shadow's side band is columns 48 and 49 on rows 18 and 19.
    EXPECT_EQ(tm.attrAt(48, row), 0x07);
    EXPECT_EQ(tm.attrAt(49, row), 0x07);
  }
  // The bottom band starts at column 36, so columns 35 and 50 keep their colours.
  EXPECT_EQ(tm.attrAt(36, 20), 0x07);
  EXPECT_NE(tm.attrAt(35, 20), 0x07);
  EXPECT_NE(tm.attrAt(50, 18), 0x07);
  // The mouse stays shown while the question waits.
  EXPECT_TRUE(sh.tk.mouseShown);
}

TEST_F(PromptsTest, MessageBoxTimesOutAfterSixteenSteps) {
  struct Case {
    int timeout;
    std::uint64_t waited;
  };
  for (const Case& c :
       {Case{0, 1600}, Case{1500, 1600}, Case{1000, 1100}, Case{4999, 5000}, Case{50, 100}}) {
    SCOPED_TRACE(c.timeout);
    TestMachine fresh;
    Shell& sh = bringUpToolkit(fresh);
    paintPattern(sh);
    const auto before = screenBytes(sh);
    KeyWord k = 0;
    const auto start = fresh.elapsedMs();
    auto r =
        fresh.run([&](Shell& s) { k = messageBox(s, "Working", 10, 5, 15, 14, 4, c.timeout); });
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_EQ(k, keys::kNone);
    EXPECT_EQ(fresh.elapsedMs() - start, c.waited);
    // The box restores what was under it and closes its window.
    EXPECT_EQ(screenBytes(sh), before);
    EXPECT_EQ(sh.tk.windowDepth, 0);
  }
}

TEST_F(PromptsTest, KeyDuringTheTimedWaitClosesTheBoxEarly) {
  Shell& sh = up();
  tm.at(450).key(keyFor('k'));
  KeyWord k = 0;
  tm.run([&](Shell& s) { k = messageBox(s, "Working", 10, 5, 15, 14, 4, 0); });
  EXPECT_EQ(k, keyFor('k'));
  // The key typed at 450 ms is taken at 500 ms.
  EXPECT_EQ(tm.elapsedMs(), 500u);
  EXPECT_EQ(sh.tk.windowDepth, 0);
}

TEST_F(PromptsTest, LongTimeoutShowsTheWaitingLabelAndWaitsWithoutLimit) {
  Shell& sh = up();
  // n = 31: the label starts at x + 2 + 6.
  const std::string text = "Insert the diskette in drive A:";
  auto r = tm.run([&](Shell& s) { messageBox(s, text, 10, 8, 15, 14, 1, 5000); });
  EXPECT_TRUE(r.scriptExhausted);  // still waiting for a key
  EXPECT_EQ(tm.textAt(11, 8, 31), text);
  // The label starts at x + 2 + floor((n − 19) / 2), 19 being the label's length: for n = 31 that
  // is 10 + 2 + 6 = 18.
  EXPECT_EQ(tm.textAt(18, 9, 19), " Waiting for a key ");
  EXPECT_EQ(tm.attrAt(18, 9), 0x1F);
  EXPECT_EQ(sh.tk.windowDepth, 1);

  TestMachine late;
  Shell& sh2 = bringUpToolkit(late);
  // A key at 600 000 ms, ten times the 60 000 timeout, still closes the box, so that timeout sets
  // no limit either.
  late.at(600000).key(keyFor('g'));
  KeyWord k = 0;
  late.run([&](Shell& s) { k = messageBox(s, text, 10, 8, 15, 14, 1, 60000); });
  EXPECT_EQ(k, keyFor('g'));
  EXPECT_GE(late.elapsedMs(), 600000u);
  EXPECT_EQ(sh2.tk.windowDepth, 0);
}

TEST_F(PromptsTest, WaitingLabelOfAShortText) {
  up();
  tm.run([](Shell& s) { messageBox(s, "Stop", 30, 8, 15, 14, 1, 5000); });
  // n = 4: floor(-15 / 2) = -8, so the label starts at 30 + 2 - 8.
  EXPECT_EQ(tm.textAt(24, 9, 19), " Waiting for a key ");
}

TEST_F(PromptsTest, TextsAreCutToSixtySevenCharacters) {
  const std::string longText(67, 'a');
  const std::string tooLong = longText + "BCDEFGHIJKLM";
  {
    TestMachine t1;
    bringUpToolkit(t1);
    t1.run([&](Shell& s) { messageBox(s, tooLong, 5, 10, 15, 14, 1, 9999); });
    EXPECT_EQ(t1.textAt(6, 10, 67), longText);
    // The 67 kept characters fill columns 6 to 72.
    EXPECT_EQ(t1.textAt(73, 10, 1), " ");  // the interior ends at x + 68
    EXPECT_EQ(t1.textAt(74, 10, 1), "│");
  }
  {
    TestMachine t2;
    bringUpToolkit(t2);
    t2.run([&](Shell& s) { centredMessage(s, tooLong, 10, 15, 14, 1, 9999); });
    // x = 40 - 33 = 7.
    EXPECT_EQ(t2.textAt(8, 10, 67), longText);
    // The frame's right side is at 7 + 69 = 76.
    EXPECT_EQ(t2.textAt(76, 10, 1), "│");
  }
  {
    TestMachine t3;
    bringUpToolkit(t3);
    t3.run([&](Shell& s) { askYesNo(s, tooLong); });
    // half = 33, odd = 1: interior 6 to 74, text from 7.
    EXPECT_EQ(t3.textAt(7, 18, 67), longText);
    // Both frame sides sit one column outside the interior, at 5 and 75.
    EXPECT_EQ(t3.textAt(5, 18, 1), "│");
    EXPECT_EQ(t3.textAt(75, 18, 1), "│");
  }
}

TEST_F(PromptsTest, CentredMessageColumns) {
  struct Case {
    const char* text;
    int firstColumn;
  };
  // The text starts at 40 − length div 2 + 1: Done and Ready at 39, No at 40.
  for (const Case& c : {Case{"Done", 39}, Case{"Ready", 39}, Case{"No", 40}}) {
    SCOPED_TRACE(c.text);
    TestMachine fresh;
    bringUpToolkit(fresh);
    fresh.run([&](Shell& s) { centredMessage(s, c.text, 12, 15, 14, 1, 5000); });
    // x = 40 - len div 2; the text starts one column inside.
    EXPECT_EQ(fresh.textAt(c.firstColumn, 12, static_cast<int>(std::string(c.text).size())),
              c.text);
  }
}

TEST_F(PromptsTest, MessageBoxFlushesInputBeforeAndAfter) {
  Shell& sh = up();
  sh.pc.keyboard.push(keyFor('x'));  // typed ahead: must not close the box
  tm.at(300).key(keyFor('k')).key(keyFor('l'));
  KeyWord k = 0;
  // The x pushed before the box opens is flushed, so the box closes on the k typed at 300 ms.
  tm.run([&](Shell& s) { k = messageBox(s, "Working", 10, 5, 15, 14, 4, 0); });
  EXPECT_EQ(k, keyFor('k'));
  EXPECT_FALSE(keyPending(sh));  // 'l' went with the closing flush
}

}  // namespace
}  // namespace qz::test
