#include <string>

#include "chrome/menu_texts.hpp"
#include "chrome/screen_chrome.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/prompts.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

constexpr int kWipeStepMs = 3;

// The screen is wiped from both sides towards the middle, the bottom rows cleared, and a
// blue curtain opens from the middle over the upper half.
void wipeScreen(Shell& sh) {
  const auto& roles = sh.tk.roles;
  for (int i = 1; i <= 40; ++i) {
    fillBox(sh, i, 1, i, 25, ' ', 7, roles.black);
    fillBox(sh, 81 - i, 1, 81 - i, 25, ' ', 7, roles.black);
    sh.pc.delay(kWipeStepMs);
  }
  setCustomGlyphs(sh, false);
  fillBox(sh, 1, 23, 80, 25, ' ', 7, 0);
  for (int i = 1; i <= 40; ++i) {
    fillBox(sh, 40 + i, 1, 40 + i, 12, ' ', 0, roles.blue);
    fillBox(sh, 41 - i, 1, 41 - i, 12, ' ', 0, roles.blue);
    sh.pc.delay(kWipeStepMs);
  }
}

void drawFarewell(Shell& sh) {
  const auto& roles = sh.tk.roles;
  fillBox(sh, 1, 1, 80, 1, menu::kUpperHalf, roles.lightBlue, roles.blue);
  fillBox(sh, 1, 10, 80, 10, menu::kLowerHalf, roles.lightBlue, roles.black);
  fillBox(sh, 1, 13, 80, 13, menu::kUpperHalf, roles.blue, 0);
  writeAt(sh, 6, 2, "Thank you for Using Tarvolanth", roles.white, roles.blue);

  drawFrame(sh, 18, 4, 62, 6, roles.lightRed, roles.red);
  drawShadow(sh, sh.st.elementColours.shadow, 20, 5, 60, 5);
  writeAt(sh, 21, 5, "  The Gorthalene Antivirus Protection", roles.yellow, roles.red);

  // The agents line goes on row 12 only where nothing else stands in its middle.
  bool middleBlank = true;
  for (int col = 40; col <= 42; ++col) {
    if ((readCell(sh, 12, col) >> 8) != ' ') middleBlank = false;
  }
  if (middleBlank) {
    writeCentred(sh, 12,
                 " See the agents list. Also available on AOL, CompuServe and the Internet.",
                 roles.white, roles.blue);
  }
}

}  // namespace

void confirmQuit(Shell& sh) {
  auto& st = sh.st;
  if (!askYesNo(sh, "Confirm to Quit. (Y/N)?")) {
    if (sh.tk.windowDepth > 0) closeWindows(sh, 1);
    return;
  }
  hideMouse(sh);
  hideTextCursor(sh);
  closeWindows(sh, sh.tk.windowDepth);
  st.soundOn = false;

  wipeScreen(sh);
  drawFarewell(sh);
  sh.pc.runtime.halt(0);
}

}  // namespace qz
