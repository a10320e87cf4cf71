#include "chrome/screen_chrome.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"

namespace qz {

namespace {

void drawGoButton(Shell& sh) {
  const auto& roles = sh.tk.roles;
  drawFrame(sh, 32, 6, 40, 8, roles.lightGreen, roles.green);
  writeAt(sh, 34, 7, sh.tk.mousePresent ? " Go! " : "AltG!", roles.yellow, roles.green);
  drawShadow(sh, sh.st.elementColours.shadow, 33, 7, 38, 7);
}

}  // namespace

// The main loop reads Alt+G or the click on the button, finds no key for it and starts its
// next pass; here the word is still in lastKey. The latch keeps that same word from firing
// again on the pass after the tool's flow has come back.
bool pollGoButton(Shell& sh) {
  auto& st = sh.st;
  hideMouse(sh);
  drawGoButton(sh);
  showMouse(sh);

  if (keyPending(sh) || mouseEventPending(sh)) st.lastKey = readKeyOrButton(sh);

  if (st.goLatch) {
    st.goLatch = false;
    return false;
  }
  const bool pressed = st.lastKey == keys::kAltG ||
                       (st.lastKey == keys::kLeftButton && mouseInBox(sh, 33, 6, 40, 8));
  st.goLatch = pressed;
  return pressed;
}

}  // namespace qz
