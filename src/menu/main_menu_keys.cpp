#include "menu/main_menu_keys.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "backup/backup_dialog.hpp"
#include "menu/launcher.hpp"
#include "menu/main_menu.hpp"
#include "menu/main_screen.hpp"
#include "menu/menu_texts.hpp"
#include "select/drive_bar.hpp"
#include "submenus/report_viewer.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz::menu {

namespace {

void selectItem(Shell& sh, int item) {
  sh.st.selectedItem = static_cast<std::int16_t>(item);
  drawMenuBar(sh);
}

// A left click: the help line first, then the menu bar. A click on the selected item starts
// its flow, a click on another item only selects it. Columns 1 and 80 belong to no item.
void leftClick(Shell& sh) {
  handleBottomClick(sh);
  if (mouseInBox(sh, 2, 2, 79, 2)) {
    const int item = mouseColumn(sh) / kLabelWidth + 1;
    if (item == sh.st.selectedItem) {
      dispatchItem(sh, 0);
    } else {
      sh.st.selectedItem = static_cast<std::int16_t>(item);
    }
  }
}

void home(Shell& sh) {
  sh.st.selectedItem = 1;
}
void end(Shell& sh) {
  sh.st.selectedItem = 4;
}
void right(Shell& sh) {
  if (sh.st.selectedItem < 4) ++sh.st.selectedItem;
}
void left(Shell& sh) {
  if (sh.st.selectedItem > 1) --sh.st.selectedItem;
}

void reportsOfA(Shell& sh) {
  viewReport(sh, 'A');
  closeWindows(sh, 1);
}
void reportsOfC(Shell& sh) {
  viewReport(sh, 'C');
  closeWindows(sh, 1);
}

void runFileComparer(Shell& sh) {
  selectItem(sh, 2);
  runTool(sh, "", kFileComparer);
}

void selectRecovery(Shell& sh) {
  selectItem(sh, 3);
  closeWindows(sh, sh.st.windowDepth);
}
void selectComparer(Shell& sh) {
  selectItem(sh, 2);
  closeWindows(sh, sh.st.windowDepth);
}

void startIntegrity(Shell& sh) {
  selectItem(sh, 1);
  sh.st.selectionMode = 'T';
  dispatchItem(sh, 0);
}
void startScanner(Shell& sh) {
  selectItem(sh, 4);
  sh.st.selectionMode = 'T';
  dispatchItem(sh, 0);
}

void startSelected(Shell& sh) {
  dispatchItem(sh, 0);
}

// One row of the key table: up to five key words (the rest kNone, which input never
// delivers) and what they do.
struct KeyRow {
  std::array<KeyWord, 5> words;
  void (*action)(Shell&);

  constexpr bool lists(KeyWord key) const {
    return std::find(words.begin(), words.end(), key) != words.end();
  }
};

constexpr KeyWord kNo = keys::kNone;

// Tried in this order; the first row that lists the key acts.
constexpr std::array<KeyRow, 18> kKeyTable{{
    {{keys::kLeftButton, kNo, kNo, kNo, kNo}, leftClick},
    {{keys::kHome, kNo, kNo, kNo, kNo}, home},
    {{keys::kEnd, kNo, kNo, kNo, kNo}, end},
    {{keys::kRight, kNo, kNo, kNo, kNo}, right},
    {{keys::kLeft, kNo, kNo, kNo, kNo}, left},
    {{keys::kAltA, kNo, kNo, kNo, kNo}, reportsOfA},
    {{keys::kAltC, kNo, kNo, kNo, kNo}, reportsOfC},
    {{keys::kAltQ, keys::kF10, keys::kAltX, 0x1051, 0x1071}, confirmQuit},  // Q, q
    {{keys::kAltH, kNo, kNo, kNo, kNo}, runFileComparer},
    {{keys::kCentreButton, keys::kF1, kNo, kNo, kNo}, helpForContext},
    {{keys::kAltS, kNo, kNo, kNo, kNo}, toggleSound},
    {{keys::kAltR, 0x1352, 0x1372, kNo, kNo}, selectRecovery},  // R, r
    {{0x2348, 0x2368, kNo, kNo, kNo}, selectComparer},          // H, h
    {{keys::kAltI, 0x1749, 0x1769, kNo, kNo}, startIntegrity},  // I, i
    {{keys::kAltO, kNo, kNo, kNo, kNo}, offlineBackupDialog},
    {{keys::kAltV, 0x2F56, 0x2F76, kNo, kNo}, startScanner},  // V, v
    {{keys::kRightButton, keys::kEsc, kNo, kNo, kNo}, confirmQuit},
    {{keys::kEnter, kNo, kNo, kNo, kNo}, startSelected},
}};

}  // namespace

void actOnMainMenuKey(Shell& sh) {
  const KeyWord key = sh.st.lastKey;
  for (const auto& row : kKeyTable) {
    if (row.lists(key)) {
      row.action(sh);
      return;
    }
  }
  applyCtrlLetterRule(sh);
}

void applyCtrlLetterRule(Shell& sh) {
  auto& st = sh.st;
  const auto c = static_cast<unsigned char>(st.lastKeyChar);
  if (c < 1 || c > 26) return;
  const char letter = static_cast<char>(c + 64);
  if (letter <= st.lastDriveLetter && letter != st.driveLetter) {
    st.driveSpec = std::string{letter, ':', '\\'};
    st.driveLetter = letter;
    selectDrive(sh, 0);
  } else {
    dispatchItem(sh, 0);
  }
}

}  // namespace qz::menu
