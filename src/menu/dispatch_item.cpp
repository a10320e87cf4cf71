#include "menu/launcher.hpp"
#include "menu/main_menu.hpp"
#include "menu/main_screen.hpp"
#include "menu/menu_texts.hpp"
#include "select/browser.hpp"
#include "select/dir_search.hpp"
#include "select/drive_bar.hpp"
#include "submenus/integrity_menu.hpp"
#include "submenus/scanner_menu.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

constexpr char kEscChar = 27;

// The flow of the integrity checker and of the scanner: drive, start directory, submenu
// (which runs the tool), the lost-space report, and round again until the user leaves with
// Esc at the drive bar or picks another item inside the flow. The number of windows still
// open tells which of the steps the round has to do again. An Esc from the submenu passes
// back through the browser's window; when no window is left (the backup dialog closed them
// all and gave up the directory list) there is no tree to pass through, and the round
// starts again at the drive bar.
template <typename Submenu>
void runToolFlow(Shell& sh, std::uint8_t arg, int item, Submenu submenu) {
  auto& st = sh.st;
  do {
    st.selectionMode = 'T';
    if (st.windowDepth == 0) selectDrive(sh, arg);
    if (st.lastKeyChar == kEscChar) return;
    if (st.windowDepth < 2) browseDirectories(sh, arg);
    if (st.windowDepth == 1 || st.windowDepth == 2) submenu(arg);
    arg = 0;
    reportLostSpace(sh);
    if (st.lastKeyChar == kEscChar && st.windowDepth > 0) browseDirectories(sh, 0);
  } while (st.selectedItem == item);
}

}  // namespace

void dispatchItem(Shell& sh, std::uint8_t arg) {
  auto& st = sh.st;
  switch (st.selectedItem) {
    case 1:
      runToolFlow(sh, arg, 1, [&sh](std::uint8_t a) { integritySubmenu(sh, a); });
      break;
    case 4:
      runToolFlow(sh, arg, 4, [&sh](std::uint8_t) { scannerSubmenu(sh); });
      break;
    case 3:
      closeWindows(sh, st.windowDepth);
      st.selectedItem = 3;
      drawMenuBar(sh);
      runTool(sh, "", menu::kBootRecovery);
      break;
    case 2:
      st.selectedItem = 2;
      drawMenuBar(sh);
      runTool(sh, "", menu::kFileComparer);
      break;
    default:
      break;
  }
}

}  // namespace qz
