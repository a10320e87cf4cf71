#pragma once
// A test machine with the toolkit brought up as start-up does it: screen kit, mouse layer,
// toolkit, normal colours 7 on 0, element colours derived, sounds off.

#include "support/test_machine.hpp"
#include "ui/colours.hpp"
#include "ui/toolkit.hpp"

namespace qz::test {

inline Shell& bringUpToolkit(TestMachine& tm) {
  Shell& sh = tm.shell();
  initScreenKit(sh);
  initMouseLayer(sh);
  initToolkit(sh);
  sh.st.normalFg = 7;
  sh.st.normalBg = 0;
  sh.st.elementColours = deriveElementColours(sh.tk.roles);
  sh.st.soundOn = false;
  return sh;
}

}  // namespace qz::test
