#include "ui/input.hpp"

#include <bit>

namespace qz {

namespace {

int buttonsDown(std::uint16_t state) {
  return std::popcount(static_cast<unsigned>(state & 7));
}

// 1 left -> EF00, 2 right -> EE00, 3 both -> ED00, 4 centre -> EC00 ... 7 all -> E900.
KeyWord buttonWordFor(std::uint16_t state) {
  return static_cast<KeyWord>((0xF0 - (state & 7)) << 8);
}

// The button word is reported when the buttons are let go; pressing further buttons before
// that reports the combination with the most buttons down (the earlier one on a tie).
KeyWord mouseButtonWord(Shell& sh) {
  while (sh.tk.eventButtons == 0) sh.pc.idle();
  std::uint16_t best = sh.tk.eventButtons & 7;
  while ((sh.tk.eventButtons & best) != 0) {
    const std::uint16_t current = sh.tk.eventButtons & 7;
    if (buttonsDown(current) > buttonsDown(best)) best = current;
    sh.pc.idle();
  }
  return buttonWordFor(best);
}

}  // namespace

bool keyPending(Shell& sh) {
  return sh.pc.keyPressed();
}

bool mouseEventPending(Shell& sh) {
  return sh.tk.mousePresent && sh.tk.eventsEnabled && sh.tk.eventButtons != 0;
}

KeyWord readKeyOrButton(Shell& sh) {
  for (;;) {
    KeyWord k = keys::kNone;
    if (keyPending(sh)) {
      k = sh.pc.readKeyWord();
    } else if (mouseEventPending(sh)) {
      k = mouseButtonWord(sh);
    } else {
      sh.pc.idle();
    }
    if (k != keys::kNone) return k;
  }
}

void flushInput(Shell& sh) {
  while (keyPending(sh) || mouseEventPending(sh)) readKeyOrButton(sh);
}

KeyWord waitKey(Shell& sh) {
  flushInput(sh);
  const KeyWord k = readKeyOrButton(sh);
  flushInput(sh);
  return k;
}

}  // namespace qz
