// The window on a display (run under xvfb-run): what it shows, pixel for pixel, and what
// its events do to the machine. Skipped when there is no display.

#include <gtest/gtest.h>

#include <string>

#include "render/rom_font.hpp"
#include "support/test_machine.hpp"
#include "ui/draw.hpp"
#include "window/window_display.hpp"
#include "window/window_host.hpp"

namespace qz::window {
namespace {

bool haveDisplay() {
  // The video subsystem stays up between the tests (the environment ends it), so the
  // connection to the display is made once, as in the program with its one window.
  static const bool have = [] {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const std::string driver = SDL_GetCurrentVideoDriver();
    return driver == "x11" || driver == "wayland";
  }();
  return have;
}

// SDL lets go of what it holds (its D-Bus connection among them) when the tests end.
class SdlQuitAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { SDL_Quit(); }
};
const auto* const kSdlQuitAtEnd = ::testing::AddGlobalTestEnvironment(new SdlQuitAtEnd);

#define REQUIRE_DISPLAY() \
  if (!haveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)"

// The cell's 16 lines as bit patterns of the pixels in the given colour.
std::array<std::uint8_t, 16> cellLines(const render::Image& image, int col, int row,
                                       render::Rgb colour) {
  std::array<std::uint8_t, 16> lines{};
  for (int line = 0; line < 16; ++line) {
    for (int bit = 0; bit < 8; ++bit) {
      if (image.at((col - 1) * 8 + bit, (row - 1) * 16 + line) == colour) {
        lines[static_cast<std::size_t>(line)] |= static_cast<std::uint8_t>(0x80 >> bit);
      }
    }
  }
  return lines;
}

TEST(WindowDisplay, ShowsTheMainScreenAsTheRendererDrawsIt) {
  REQUIRE_DISPLAY();
  test::TestMachine tm;
  tm.writeFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nC:\\QZ\\QZB.EXE C:\\ DAILY\r\n");
  tm.args = {"/0"};
  ASSERT_TRUE(tm.runShell().scriptExhausted);
  const auto& video = tm.pc().video;
  ASSERT_TRUE(video.customGlyphsLoaded);
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    WindowDisplay display("QZ test", 640, 400, scale);
    const render::Image picture = render::renderScreen(video);
    display.show(picture);
    const auto shown = display.readBack();
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(*shown == picture);
  }

  // The mouse cursor is the check mark: its cell shows the bitmap the shell loaded.
  int col = 0, row = 0;
  for (int r = 1; r <= 25 && !col; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (video.charAt(c, r) == 0x12) {
        col = c;
        row = r;
        break;
      }
    }
  }
  ASSERT_NE(col, 0) << "no check mark on the screen";
  WindowDisplay display("QZ test", 640, 400, 1);
  display.show(render::renderScreen(video));
  const auto shown = display.readBack();
  ASSERT_TRUE(shown.has_value());
  const render::Rgb fore = render::kVgaPalette[video.attrAt(col, row) & 0x0F];
  std::array<std::uint8_t, 16> expected{};
  std::copy(kCustomGlyphs[1], kCustomGlyphs[1] + 16, expected.begin());
  EXPECT_EQ(cellLines(*shown, col, row, fore), expected);
}

// A window host on a machine without the shell: events pushed into SDL's queue reach the
// keyboard buffer, the shift flags and the mouse driver.
class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card needed
    if (!haveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
    host_ = std::make_unique<WindowHost>(WindowOptions{});
    pc_ = std::make_unique<platform::Machine>(tm_.config, host_->port());
    host_->attach(*pc_);
    pc_->mouse.reset();
    host_->onClose = [this] { ++closed_; };
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    if (host_) host_->finish();
    pc_.reset();
    host_.reset();
  }

  void pushKey(SDL_Scancode scancode, std::uint16_t mods, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = host_->display().windowId();
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mods;
    SDL_PushEvent(&e);
  }
  void pushMouse(Uint32 type, int x, int y, std::uint8_t button = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.windowID = host_->display().windowId();
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.windowID = host_->display().windowId();
      e.button.button = button;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }

  test::TestMachine tm_;
  std::unique_ptr<WindowHost> host_;
  std::unique_ptr<platform::Machine> pc_;
  int closed_ = 0;
};

TEST_F(WindowEvents, KeysReachTheBiosBufferWithExactScanCodes) {
  pushKey(SDL_SCANCODE_F1, KMOD_LALT);
  pushKey(SDL_SCANCODE_UP, KMOD_LCTRL);
  pushKey(SDL_SCANCODE_KP_5, 0);
  pushKey(SDL_SCANCODE_Q, KMOD_LSHIFT);
  host_->port().poll();
  EXPECT_EQ(pc_->keyboard.pop(), 0x6800);
  EXPECT_EQ(pc_->keyboard.pop(), 0x8D00);
  EXPECT_EQ(pc_->keyboard.pop(), 0x4C00);
  EXPECT_EQ(pc_->keyboard.pop(), 0x1051);
  EXPECT_FALSE(pc_->keyboard.pending());
}

TEST_F(WindowEvents, LeftAndRightShiftAreTheBiosShiftFlags) {
  pushKey(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
  host_->port().poll();
  EXPECT_EQ(pc_->keyboard.readByte(0x17), 0x02);
  pushKey(SDL_SCANCODE_RSHIFT, KMOD_LSHIFT | KMOD_RSHIFT);
  host_->port().poll();
  EXPECT_EQ(pc_->keyboard.readByte(0x17), 0x03);
  pushKey(SDL_SCANCODE_LSHIFT, KMOD_RSHIFT, false);
  host_->port().poll();
  EXPECT_EQ(pc_->keyboard.readByte(0x17), 0x01);
  EXPECT_FALSE(pc_->keyboard.pending());  // Shift alone gives no key word
}

TEST_F(WindowEvents, CtrlBreakCallsTheMachinesHandler) {
  int breaks = 0;
  pc_->ctrlBreakHandler = [&] { ++breaks; };
  pushKey(SDL_SCANCODE_PAUSE, KMOD_LCTRL);
  host_->port().poll();
  EXPECT_EQ(breaks, 1);
}

TEST_F(WindowEvents, MousePixelsBecomeDriverCoordinatesAndEveryClickIsSeen) {
  // The window shows the picture twice its size; SDL hands the positions over in picture
  // pixels, 8 x 16 to a cell; the driver counts 8 x 8.
  const int s = WindowOptions{}.scale;
  ASSERT_EQ(s, 2);
  pushMouse(SDL_MOUSEMOTION, (12 * 8 + 3) * s, (3 * 16 + 9) * s);
  host_->port().poll();
  EXPECT_EQ(pc_->mouse.pixelX(), 12 * 8);
  EXPECT_EQ(pc_->mouse.pixelY(), 3 * 8);
  // A press and its release arriving together: the program sees the press first.
  pushMouse(SDL_MOUSEBUTTONDOWN, 5 * 8 * s, 2 * 16 * s, SDL_BUTTON_LEFT);
  pushMouse(SDL_MOUSEBUTTONUP, 5 * 8 * s, 2 * 16 * s, SDL_BUTTON_LEFT);
  host_->port().poll();  // the press is handed over at once
  EXPECT_EQ(pc_->mouse.buttons(), 1);
  EXPECT_EQ(pc_->mouse.pixelX(), 5 * 8);
  EXPECT_EQ(pc_->mouse.pixelY(), 2 * 8);
  host_->port().poll();  // its release waits until the program has waited once
  EXPECT_EQ(pc_->mouse.buttons(), 1);
  host_->port().delay(0);
  EXPECT_EQ(pc_->mouse.buttons(), 0);
  pushMouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT);
  host_->port().delay(0);
  EXPECT_EQ(pc_->mouse.buttons(), 2);
}

TEST_F(WindowEvents, CloseButtonIsAHangUpAndAltEnterTogglesFullScreen) {
  pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
  host_->port().poll();
  EXPECT_TRUE(host_->display().fullscreen());
  EXPECT_FALSE(pc_->keyboard.pending());  // Alt+Enter is the window's own
  pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
  host_->port().poll();
  EXPECT_FALSE(host_->display().fullscreen());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  host_->port().poll();
  EXPECT_EQ(closed_, 1);
}

TEST(WindowPhases, BlinkAndCursorFollowTheVgaFrameCount) {
  // 70 frames a second: the cursor changes every 8 frames, bit 7 every 16.
  struct Case {
    std::uint64_t ms;
    bool cursor, blink;
  };
  const Case cases[] = {{0, true, true},    {114, true, true},  {115, false, true},
                        {228, false, true}, {229, true, false}, {343, false, false},
                        {458, true, true}};
  for (const auto& c : cases) {
    const auto o = phaseAt(c.ms, false);
    EXPECT_EQ(o.cursorVisible, c.cursor) << c.ms;
    EXPECT_EQ(o.blinkVisible, c.blink) << c.ms;
    EXPECT_TRUE(o.blinkAttribute);
  }
  EXPECT_FALSE(phaseAt(0, true).blinkAttribute);
}

}  // namespace
}  // namespace qz::window
