/*
 * Runs the main menu: it prepares the screen once, starts any flow the start action asks for, then
 * loops forever. Each pass redraws the menu bar, the signatures file name and the selected item's
 * prompt. It then takes either the go button, which starts the selected item at once, or a key
 * word, whose low byte, uppercased, becomes lastKeyChar before the main-menu key table acts on it.
 */
#include <string>

#include "backup/backup_dialog.hpp"
#include "chrome/main_screen.hpp"
#include "chrome/menu_texts.hpp"
#include "chrome/screen_chrome.hpp"
#include "menu/main_menu.hpp"
#include "menu/main_menu_keys.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

std::string_view promptFor(MenuItem item) {
  if (!isMenuBarItem(item)) return {};
  return menu::itemText(item).prompt;
}

}  // namespace

void runMainMenu(Shell& sh, StartAction startAction) {
  auto& st = sh.st;
  sh.upper.offlineBackup = offlineBackupDialog;

  showMouse(sh);
  writeAt(sh, 1, 3, std::string(80, menu::kUpperHalf), st.elementColours.desktop.fg, 7);
  closeWindows(sh, sh.tk.windowDepth);

  switch (startAction) {
    case StartAction::IntegrityTest:
    case StartAction::FileComparer:
    case StartAction::VirusScanner:
      dispatchItem(sh, startAction);
      break;
    case StartAction::AcceptAtOnce:
      st.selectionMode = 'T';
      dispatchItem(sh, StartAction::AcceptAtOnce);
      break;
    default:
      break;
  }

  for (;;) {
    drawMenuBar(sh);
    // The twelve trailing spaces blank any cells a longer earlier name left behind.
    writeAt(sh, 45, 13, st.sigFileName + std::string(12, ' '), sh.tk.roles.black,
            st.elementColours.panelText.bg);
    showPrompt(sh, promptFor(st.selectedItem));
    if (pollGoButton(sh)) {
      dispatchItem(sh, StartAction::AcceptAtOnce);
      continue;
    }
    st.lastKey = readKeyOrButton(sh);
    st.lastKeyChar = upperChar(static_cast<char>(st.lastKey & 0xFF));
    menu::actOnMainMenuKey(sh);
  }
}

}  // namespace qz
