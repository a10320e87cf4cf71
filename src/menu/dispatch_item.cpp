#include "chrome/launcher.hpp"
#include "chrome/main_screen.hpp"
#include "chrome/menu_texts.hpp"
#include "menu/main_menu.hpp"
#include "select/browser.hpp"
#include "select/dir_search.hpp"
#include "select/drive_bar.hpp"
#include "submenus/integrity_menu.hpp"
#include "submenus/scanner_menu.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

// The flow of the integrity checker and of the scanner: drive, start directory, submenu
// (which runs the tool), the lost-space report, and round again until the user leaves with
// Esc at the drive bar or picks another item inside the flow. The number of windows still
// open tells which of the steps the round has to do again. An Esc from the submenu passes
// back through the browser's window; when no window is left (the backup dialog closed them
// all and gave up the directory list) there is no tree to pass through, and the round
// starts again at the drive bar.
template <typename Submenu>
void runToolFlow(Shell& sh, StartAction arg, MenuItem item, Submenu submenu) {
  auto& st = sh.st;
  do {
    st.selectionMode = 'T';
    if (sh.tk.windowDepth == 0) selectDrive(sh, arg);
    if (st.lastKeyChar == keys::kEscChar) return;
    if (sh.tk.windowDepth < 2) browseDirectories(sh, arg);
    if (sh.tk.windowDepth == 1 || sh.tk.windowDepth == 2) submenu(arg);
    arg = StartAction::Wait;
    reportLostSpace(sh);
    if (st.lastKeyChar == keys::kEscChar && sh.tk.windowDepth > 0)
      browseDirectories(sh, StartAction::Wait);
  } while (st.selectedItem == item);
}

}  // namespace

void dispatchItem(Shell& sh, StartAction arg) {
  auto& st = sh.st;
  switch (st.selectedItem) {
    case MenuItem::IntegrityTest:
      runToolFlow(sh, arg, MenuItem::IntegrityTest,
                  [&sh](StartAction a) { integritySubmenu(sh, a); });
      break;
    case MenuItem::VirusScanner:
      runToolFlow(sh, arg, MenuItem::VirusScanner, [&sh](StartAction) { scannerSubmenu(sh); });
      break;
    case MenuItem::BootRecovery:
      closeWindows(sh, sh.tk.windowDepth);
      st.selectedItem = MenuItem::BootRecovery;
      drawMenuBar(sh);
      runTool(sh, "", menu::kBootRecovery);
      break;
    case MenuItem::FileComparer:
      st.selectedItem = MenuItem::FileComparer;
      drawMenuBar(sh);
      runTool(sh, "", menu::kFileComparer);
      break;
    default:
      break;
  }
}

}  // namespace qz
