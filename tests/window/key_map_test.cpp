/*
 * Checks the window's keyboard mapping from SDL scancode and modifier state to the PC's key data.
 * keyOf gives a 16-bit key word and an input::KeyPress, shiftFlagsOf gives the BIOS shift flag
 * byte, and isCtrlBreak picks out Ctrl+Break.
 */
#include "window/key_map.hpp"

#include <gtest/gtest.h>

namespace qz::window {
namespace {

// Each word holds the scan code in the high byte and the character in the low byte; 0x1E61 is scan
// 0x1E with 'a' (0x61). Alt, function and cursor keys have a zero low byte. Caps Lock changes
// letters only, and Shift undoes it. Keypad keys without Num Lock give cursor words, with Num Lock
// they give digits, and Shift with Num Lock gives cursor words again.
TEST(WindowKeys, ScanCodesGiveThePcsKeyWords) {
  struct Case {
    const char* name;
    SDL_Scancode scancode;
    std::uint16_t mods;
    std::uint16_t word;
  };
  const Case cases[] = {
      {"a", SDL_SCANCODE_A, 0, 0x1E61},
      {"Shift+a", SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
      {"Caps Lock a", SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},
      {"Caps Lock Shift+a", SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
      {"Caps Lock 1", SDL_SCANCODE_1, KMOD_CAPS, 0x0231},
      {"Shift+1", SDL_SCANCODE_1, KMOD_RSHIFT, 0x0221},
      {"Ctrl+c", SDL_SCANCODE_C, KMOD_LCTRL, 0x2E03},
      {"Alt+q", SDL_SCANCODE_Q, KMOD_LALT, 0x1000},
      {"Alt+1", SDL_SCANCODE_1, KMOD_LALT, 0x7800},
      {"Enter", SDL_SCANCODE_RETURN, 0, 0x1C0D},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, 0, 0x1C0D},
      {"Esc", SDL_SCANCODE_ESCAPE, 0, 0x011B},
      {"Space", SDL_SCANCODE_SPACE, 0, 0x3920},
      {"Tab", SDL_SCANCODE_TAB, 0, 0x0F09},
      {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
      {"Ctrl+Tab", SDL_SCANCODE_TAB, KMOD_RCTRL, 0x9400},
      {"F1", SDL_SCANCODE_F1, 0, 0x3B00},
      {"Shift+F1", SDL_SCANCODE_F1, KMOD_LSHIFT, 0x5400},
      {"Alt+F1", SDL_SCANCODE_F1, KMOD_LALT, 0x6800},
      {"Ctrl+F10", SDL_SCANCODE_F10, KMOD_LCTRL, 0x6700},
      {"F12", SDL_SCANCODE_F12, 0, 0x8600},
      {"Up", SDL_SCANCODE_UP, 0, 0x4800},
      {"Ctrl+Up", SDL_SCANCODE_UP, KMOD_LCTRL, 0x8D00},
      {"Ctrl+Left", SDL_SCANCODE_LEFT, KMOD_LCTRL, 0x7300},
      {"Alt+Down", SDL_SCANCODE_DOWN, KMOD_RALT, 0xA000},
      {"Ctrl+Home", SDL_SCANCODE_HOME, KMOD_LCTRL, 0x7700},
      {"keypad 5", SDL_SCANCODE_KP_5, 0, 0x4C00},
      {"keypad 8", SDL_SCANCODE_KP_8, 0, 0x4800},
      {"keypad 7 with Num Lock", SDL_SCANCODE_KP_7, KMOD_NUM, 0x4737},
      {"keypad 5 with Num Lock", SDL_SCANCODE_KP_5, KMOD_NUM, 0x4C35},
      {"Shift+keypad 8 with Num Lock", SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, 0x4800},
      {"keypad minus", SDL_SCANCODE_KP_MINUS, 0, 0x4A2D},
      {"keypad plus", SDL_SCANCODE_KP_PLUS, 0, 0x4E2B},
      {"Ctrl+5 has no word", SDL_SCANCODE_5, KMOD_LCTRL, 0x0000},
  };
  // ASSERT stops at the first key keyOf does not map. The word is printed in hex to match the
  // table.
  for (const auto& c : cases) {
    const auto key = keyOf(c.scancode, c.mods);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(key->word, c.word) << c.name << std::hex << " got " << key->word;
  }
  // A modifier key on its own gives no key at all. Ctrl+5 in the table, by contrast, gives a key
  // whose word is 0.
  EXPECT_FALSE(keyOf(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT).has_value());
  EXPECT_FALSE(keyOf(SDL_SCANCODE_CAPSLOCK, 0).has_value());
}

// Shift is folded into the character (Shift+1 is '!' with no flags). Alt and Ctrl stay as flags
// beside a lower-case character or a named key.
TEST(WindowKeys, ChildConsoleGetsTheKeyWithItsModifiers) {
  const auto up = keyOf(SDL_SCANCODE_UP, KMOD_LCTRL);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->press, (input::KeyPress{input::Key::Up, 0, input::kCtrl}));
  const auto bang = keyOf(SDL_SCANCODE_1, KMOD_LSHIFT);
  ASSERT_TRUE(bang.has_value());
  EXPECT_EQ(bang->press, (input::KeyPress{input::Key::Char, U'!', 0}));
  const auto altX = keyOf(SDL_SCANCODE_X, KMOD_LALT);
  ASSERT_TRUE(altX.has_value());
  EXPECT_EQ(altX->press, (input::KeyPress{input::Key::Char, U'x', input::kAlt}));
}

// Right Shift is 0x01 and left Shift 0x02; with Ctrl and Alt added the byte is 0x0F, and Num Lock
// with Caps Lock is 0x60. Ctrl+Break needs Pause held with Ctrl, and Ctrl+C does not count.
TEST(WindowKeys, ShiftFlagsAndCtrlBreak) {
  EXPECT_EQ(shiftFlagsOf(KMOD_RSHIFT), 0x01);
  EXPECT_EQ(shiftFlagsOf(KMOD_LSHIFT), 0x02);
  EXPECT_EQ(shiftFlagsOf(KMOD_LSHIFT | KMOD_RSHIFT | KMOD_LCTRL | KMOD_RALT), 0x0F);
  EXPECT_EQ(shiftFlagsOf(KMOD_NUM | KMOD_CAPS), 0x60);
  EXPECT_TRUE(isCtrlBreak(SDL_SCANCODE_PAUSE, KMOD_LCTRL));
  EXPECT_FALSE(isCtrlBreak(SDL_SCANCODE_PAUSE, 0));
  EXPECT_FALSE(isCtrlBreak(SDL_SCANCODE_C, KMOD_LCTRL));
}

}  // namespace
}  // namespace qz::window
