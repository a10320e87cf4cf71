/*
 * Acts on the key just read when the calling screen takes it: its row in kCommonKeyTable picks
 * help, the sound toggle, nothing, the quit question or the click handling. A left click always
 * goes to the help line first, and selects the menu item at its column only where the screen takes
 * menu-bar clicks and the click lies on row 2.
 */
#include "chrome/common_keys.hpp"

#include "chrome/main_screen.hpp"
#include "chrome/menu_texts.hpp"
#include "chrome/screen_chrome.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

CommonOutcome click(Shell& sh, const CommonKeys& taken) {
  handleBottomClick(sh);
  if (!taken.takesMenuBarClick() || !mouseInBox(sh, 2, 2, 79, 2)) return CommonOutcome::OtherClick;
  sh.st.selectedItem = menu::itemAtColumn(mouseColumn(sh));
  drawMenuBar(sh);
  closeWindows(sh, sh.tk.windowDepth);
  return CommonOutcome::MenuBar;
}

}  // namespace

CommonOutcome actOnCommonKey(Shell& sh, const CommonKeys& taken) {
  const KeyWord key = sh.st.lastKey;
  if (!taken.takes(key)) return CommonOutcome::NotCommon;
  for (const auto& row : kCommonKeyTable) {
    if (row.word != key) continue;
    switch (row.meaning) {
      case CommonKey::Help:
        helpForContext(sh);
        return CommonOutcome::Done;
      case CommonKey::Sound:
        toggleSound(sh);
        return CommonOutcome::Done;
      case CommonKey::Ignored:
        return CommonOutcome::Done;
      case CommonKey::Quit:
        confirmQuit(sh);
        return CommonOutcome::QuitDeclined;
      case CommonKey::Click:
        return click(sh, taken);
    }
  }
  return CommonOutcome::NotCommon;
}

}  // namespace qz
