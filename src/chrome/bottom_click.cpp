#include "chrome/screen_chrome.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

// A left click on one of the help line's fields does what the field names.
void handleBottomClick(Shell& sh) {
  if (mouseInBox(sh, 2, 25, 16, 25)) {
    helpForContext(sh);
  } else if (mouseInBox(sh, 17, 25, 38, 25)) {
    confirmQuit(sh);
  } else if (mouseInBox(sh, 39, 25, 59, 25)) {
    toggleSound(sh);
  } else if (mouseInBox(sh, 62, 25, 80, 25) && sh.upper.offlineBackup != nullptr) {
    closeWindows(sh, sh.tk.windowDepth);
    sh.upper.offlineBackup(sh);
  }
}

}  // namespace qz
