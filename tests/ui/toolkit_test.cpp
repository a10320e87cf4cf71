/*
 * Checks the toolkit's start-up and shutdown behaviour on a test machine brought up by the UiTest
 * fixture. Sound tests read the speaker events that tm.tones() records. The other tests inspect
 * the shell state (sh.st, sh.tk) and the machine (pc) after start-up, or after the runtime's exit
 * handlers have run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/sound.hpp"
#include "ui/windows.hpp"
#include "ui_fixture.hpp"

namespace qz::test {
namespace {

using ToolkitTest = UiTest;

// Returns the tones recorded from index from onward, so that tones made during start-up are
// skipped; from must not exceed the current count. With 5 tones already recorded and a beep adding
// 3, from = 5 gives just the beep's 3.
std::vector<platform::ToneEvent> tonesSince(TestMachine& tm, std::size_t from) {
  auto all = tm.tones();
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

// The beep is 600 Hz for 50 ms, then 400 Hz for 120 ms (50 to 170), then silence, all timed from
// the machine clock at the call.
TEST_F(ToolkitTest, BeepIsTwoTonesThenSilence) {
  Shell& sh = up();
  const auto t0 = tm.elapsedMs();
  beep(sh);
  const auto t = tm.tones();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].hz, 600u);
  EXPECT_EQ(t[0].atMs, t0);
  EXPECT_EQ(t[1].hz, 400u);
  EXPECT_EQ(t[1].atMs, t0 + 50);
  EXPECT_EQ(t[2].hz, 0u);
  EXPECT_EQ(t[2].atMs, t0 + 170);
}

// A sweep covers 400 to 2000 Hz in 2 Hz steps, which is (2000 - 400) / 2 + 1 = 801 tones, and then
// one silence event, giving 802.
TEST_F(ToolkitTest, ChirpsSweepInTwoHertzSteps) {
  Shell& sh = up();
  chirpUp(sh);
  auto t = tm.tones();
  ASSERT_EQ(t.size(), 802u);
  for (std::size_t i = 0; i < 801; ++i) EXPECT_EQ(t[i].hz, 400 + 2 * i) << i;
  EXPECT_EQ(t[801].hz, 0u);
  EXPECT_EQ(t[801].atMs, t[800].atMs + 1);

  // Clearing the events makes chirpDown's tones start again at index 0.
  sh.pc.speaker.clearEvents();
  chirpDown(sh);
  t = tm.tones();
  ASSERT_EQ(t.size(), 802u);
  for (std::size_t i = 0; i < 801; ++i) EXPECT_EQ(t[i].hz, 2000 - 2 * i) << i;
  EXPECT_EQ(t[801].hz, 0u);
}

// Ctrl+Break gives the same three tones as beep and nothing else.
TEST_F(ToolkitTest, CtrlBreakOnlyBeepsAndDosCheckingIsOff) {
  Shell& sh = up();
  EXPECT_FALSE(sh.pc.dosBreakChecking);
  const auto n = tm.tones().size();
  sh.pc.ctrlBreak();
  const auto t = tonesSince(tm, n);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].hz, 600u);
  EXPECT_EQ(t[1].hz, 400u);
  EXPECT_EQ(t[2].hz, 0u);
}

// File sharing on gives a default file mode of 0x42 and off gives 2. Start-up sets both the
// shell's default and the machine's current mode to it.
TEST(ToolkitFileMode, FromTheFileSharingCheck) {
  for (bool share : {true, false}) {
    TestMachine tm;
    tm.config.share = share;
    Shell& sh = bringUpToolkit(tm);
    const std::uint8_t expected = share ? 0x42 : 2;
    EXPECT_EQ(sh.st.defaultFileMode, expected);
    EXPECT_EQ(sh.pc.fileMode, expected);
  }
}

TEST_F(ToolkitTest, StartUpStateOfTheMouseLayer) {
  Shell& sh = up();
  EXPECT_TRUE(sh.tk.mousePresent);
  EXPECT_FALSE(sh.tk.mouseShown);
  EXPECT_TRUE(sh.tk.eventsEnabled);
  EXPECT_EQ(sh.st.blankLine, std::string(80, ' '));
  const auto w = sh.pc.kit.currentWindow();
  EXPECT_EQ(w.left, 1);
  EXPECT_EQ(w.top, 1);
  EXPECT_EQ(w.right, 80);
  EXPECT_EQ(w.bottom, 25);
}

TEST_F(ToolkitTest, ExitHandlersPutTheMachineBack) {
  auto& pc = tm.pc();
  pc.keyboard.push(keyFor('d'));  // typed before the program started
  pc.keyboard.push(keyFor('i'));
  pc.video.cursorStart = 6;
  pc.video.cursorEnd = 7;
  bool oldHandlerRan = false;
  pc.ctrlBreakHandler = [&] { oldHandlerRan = true; };
  Shell& sh = up();
  // One exit handler comes from the mouse layer and one from the toolkit; the run below must not
  // add more.
  const std::size_t handlers = pc.runtime.exitHandlerCount();
  EXPECT_EQ(handlers, 2u);  // the mouse layer's and the toolkit's

  // The run: keys read and typed, the screen used, the mouse shown, an alarm raised.
  tm.key(keyFor('a'));
  // Three reads take 'd', 'i' and 'a' from the buffer.
  tm.run([](Shell& s) {
    readKeyOrButton(s);
    readKeyOrButton(s);
    readKeyOrButton(s);
  });
  pc.keyboard.push(keyFor('z'));  // pending at the end: dropped
  fillBox(sh, 1, 25, 80, 25, 'R', 14, 4);
  hideTextCursor(sh);
  setColours(sh, 14, 1);
  setMouseTextCursor(sh, 0xF000, 0x0E12);
  mouseGotoCell(sh, 5, 25);
  showMouse(sh);
  pc.fileMode = 0x20;
  sh.st.virusAlarm = true;

  pc.runtime.setExitCode(0);
  pc.runtime.runExitHandlers();

  // A raised virus alarm turns exit code 0 into 1; ExitCodeKeptWithoutAlarm covers the case
  // without it.
  EXPECT_EQ(pc.runtime.exitCode(), 1);
  EXPECT_TRUE(pc.dosBreakChecking);
  pc.ctrlBreak();
  EXPECT_TRUE(oldHandlerRan);
  EXPECT_EQ(pc.kit.textAttr, 0x07);
  EXPECT_EQ(pc.video.cursorStart, 6);
  EXPECT_EQ(pc.video.cursorEnd, 7);
  // The characters drawn during the run stay on the bottom row, but their attribute is reset to
  // normal 0x07.
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(tm.charAt(col, 25), 'R') << col;
    EXPECT_EQ(tm.attrAt(col, 25), 0x07) << col;
  }
  EXPECT_FALSE(sh.tk.mouseShown);
  EXPECT_FALSE(sh.tk.eventsEnabled);
  EXPECT_FALSE(pc.mouse.shown());
  EXPECT_EQ(pc.fileMode, sh.st.defaultFileMode);
  // The keys typed before the start wait again, in their order.
  ASSERT_TRUE(pc.keyboard.pending());
  EXPECT_EQ(pc.keyboard.pop(), keyFor('d'));
  EXPECT_EQ(pc.keyboard.pop(), keyFor('i'));
  EXPECT_FALSE(pc.keyboard.pending());
  // Only the six window records stay charged after exit.
  EXPECT_EQ(sh.pc.heap.inUse(), 6 * 4010u);  // the type-ahead copy is freed
}

TEST_F(ToolkitTest, ExitCodeKeptWithoutAlarm) {
  Shell& sh = up();
  sh.pc.runtime.setExitCode(0);
  sh.pc.runtime.runExitHandlers();
  EXPECT_EQ(sh.pc.runtime.exitCode(), 0);
}

}  // namespace
}  // namespace qz::test
