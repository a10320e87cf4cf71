#include <string>
#include <vector>

#include "chrome/logo.hpp"
#include "chrome/main_screen.hpp"
#include "chrome/menu_texts.hpp"
#include "panel/caution_panel.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

constexpr int kAnimationSteps = 40;
constexpr int kAnimationStepMs = 2;
constexpr int kOpeningWaitSteps = 49;
constexpr int kOpeningWaitStepMs = 50;

// The splash background grows from the centre until it covers the screen.
void playOpeningRectangle(Shell& sh) {
  const int bg = sh.st.elementColours.splash.bg;
  for (int i = 1; i <= kAnimationSteps; ++i) {
    const int top = 13 - i / 3;
    const int bottom = 12 + i / 3;
    fillBox(sh, 40 - i, top, 40, bottom, ' ', bg, bg);
    fillBox(sh, 41, top, 40 + i, bottom, ' ', bg, bg);
    sh.pc.delay(kAnimationStepMs);
  }
}

// The logo stays up for about two and a half seconds, or until the user does something;
// that input stays pending for the main loop.
void holdOpeningScreen(Shell& sh) {
  for (int step = 0; step < kOpeningWaitSteps; ++step) {
    if (keyPending(sh) || mouseEventPending(sh)) return;
    sh.pc.delay(kOpeningWaitStepMs);
  }
}

// The background pattern closes over the logo from the centre out.
void playClosingPattern(Shell& sh) {
  const auto& desktop = sh.st.elementColours.desktop;
  const char pattern = sh.st.desktopChar;
  for (int i = 1; i <= kAnimationSteps; ++i) {
    const int top = 15 - i / 4;
    const int bottom = 12 + i / 4;
    fillBox(sh, 40 - i, top, 40, bottom, pattern, desktop.fg, desktop.bg);
    fillBox(sh, 41, top, 40 + i, bottom, pattern, desktop.fg, desktop.bg);
    sh.pc.delay(kAnimationStepMs);
  }
}

// Keys typed during the opening belong to the main loop. The caution panel's memory scans
// stop at a waiting key and then discard all input, so such a key would both cut the scans
// short and be lost: the keys are taken out of the keyboard buffer while the panel is drawn
// and stored back afterwards (BIOS keyboard function 05h).
std::vector<KeyWord> takeTypedKeys(Shell& sh) {
  std::vector<KeyWord> typed;
  while (sh.pc.keyPressed()) typed.push_back(sh.pc.readKeyWord());
  return typed;
}

void storeTypedKeys(Shell& sh, const std::vector<KeyWord>& typed) {
  for (KeyWord k : typed) sh.pc.keyboard.push(k);
}

}  // namespace

void drawMainScreen(Shell& sh) {
  const auto& roles = sh.tk.roles;
  const auto& c = sh.st.elementColours;

  hideTextCursor(sh);
  sh.pc.kit.clrScr();

  // The opening screen.
  playOpeningRectangle(sh);
  fillBox(sh, 1, 1, 80, 1, menu::kUpperHalf, roles.lightRed, roles.red);
  fillBox(sh, 1, 4, 80, 4, menu::kLowerHalf, roles.lightRed, roles.black);
  fillBox(sh, 1, 22, 80, 22, menu::kLowerHalf, roles.lightRed, roles.black);
  menu::drawLogo(sh, c.splash.fg, c.splash.bg);
  drawEmblem(sh, 14, 7, c.splashEmblem.fg, c.splashEmblem.bg);
  holdOpeningScreen(sh);

  // The main screen.
  playClosingPattern(sh);
  fillBox(sh, 1, 4, 80, 4, menu::kLowerHalf, 7, 0);
  fillBox(sh, 1, 23, 80, 23, menu::kLowerHalf, 7, 0);
  writeAt(sh, 1, 1, sh.st.blankLine, c.titleBar.fg, c.titleBar.bg);
  drawEmblem(sh, 6, 10, 15, 7);
  writeCentred(sh, 1, menu::kTitle, c.titleBar.fg, c.titleBar.bg);
  setItemLabels(sh);
  drawMenuBar(sh);
  writeAtDirect(sh, 1, 24, sh.st.blankLine, c.promptLine.fg, c.promptLine.bg);
  writeAtDirect(sh, 1, 25, menu::kHelpLine, c.helpLine.fg, c.helpLine.bg);
  const std::vector<KeyWord> typed = takeTypedKeys(sh);
  drawCautionPanel(sh);
  storeTypedKeys(sh, typed);
}

}  // namespace qz
