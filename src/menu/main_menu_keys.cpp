#include "menu/main_menu_keys.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "backup/backup_dialog.hpp"
#include "chrome/common_keys.hpp"
#include "chrome/launcher.hpp"
#include "chrome/main_screen.hpp"
#include "chrome/menu_texts.hpp"
#include "chrome/screen_chrome.hpp"
#include "menu/main_menu.hpp"
#include "select/drive_bar.hpp"
#include "select/report_viewer.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz::menu {

namespace {

void selectItem(Shell& sh, MenuItem item) {
  sh.st.selectedItem = item;
  drawMenuBar(sh);
}

// A left click that the help line did not take: on the menu bar, a click on the selected
// item starts its flow, a click on another item only selects it. Columns 1 and 80 belong to
// no item.
void menuBarClick(Shell& sh) {
  if (mouseInBox(sh, 2, 2, 79, 2)) {
    const MenuItem item = itemAtColumn(mouseColumn(sh));
    if (item == sh.st.selectedItem) {
      dispatchItem(sh, StartAction::Wait);
    } else {
      sh.st.selectedItem = item;
    }
  }
}

void home(Shell& sh) {
  sh.st.selectedItem = kFirstMenuItem;
}
void end(Shell& sh) {
  sh.st.selectedItem = kLastMenuItem;
}
void right(Shell& sh) {
  auto& item = sh.st.selectedItem;
  if (item < kLastMenuItem) item = menuItemNumbered(itemNumber(item) + 1);
}
void left(Shell& sh) {
  auto& item = sh.st.selectedItem;
  if (item > kFirstMenuItem) item = menuItemNumbered(itemNumber(item) - 1);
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
  selectItem(sh, MenuItem::FileComparer);
  runTool(sh, "", kFileComparer);
}

void selectRecovery(Shell& sh) {
  selectItem(sh, MenuItem::BootRecovery);
  closeWindows(sh, sh.tk.windowDepth);
}
void selectComparer(Shell& sh) {
  selectItem(sh, MenuItem::FileComparer);
  closeWindows(sh, sh.tk.windowDepth);
}

void startIntegrity(Shell& sh) {
  selectItem(sh, MenuItem::IntegrityTest);
  sh.st.selectionMode = 'T';
  dispatchItem(sh, StartAction::Wait);
}
void startScanner(Shell& sh) {
  selectItem(sh, MenuItem::VirusScanner);
  sh.st.selectionMode = 'T';
  dispatchItem(sh, StartAction::Wait);
}

void startSelected(Shell& sh) {
  dispatchItem(sh, StartAction::Wait);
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

constexpr CommonKeys kMainMenuCommonKeys = CommonKeys::all().withoutMenuBarClick();

// The main menu's own rows, tried in this order; the first row that lists the key acts.
// After them come the common keys (help, sounds, Alt+L, quit, the help line's clicks); the
// main menu's own menu-bar click is not the dialogs' one, so it is taken here.
constexpr std::array<KeyRow, 15> kKeyTable{{
    {{keys::kHome, kNo, kNo, kNo, kNo}, home},
    {{keys::kEnd, kNo, kNo, kNo, kNo}, end},
    {{keys::kRight, kNo, kNo, kNo, kNo}, right},
    {{keys::kLeft, kNo, kNo, kNo, kNo}, left},
    {{keys::kAltA, kNo, kNo, kNo, kNo}, reportsOfA},
    {{keys::kAltC, kNo, kNo, kNo, kNo}, reportsOfC},
    {{0x1051, 0x1071, kNo, kNo, kNo}, confirmQuit},  // Q, q
    {{keys::kAltH, kNo, kNo, kNo, kNo}, runFileComparer},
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
  switch (actOnCommonKey(sh, kMainMenuCommonKeys)) {
    case CommonOutcome::NotCommon:
      applyCtrlLetterRule(sh);
      return;
    case CommonOutcome::OtherClick:
      menuBarClick(sh);
      return;
    default:
      return;
  }
}

void applyCtrlLetterRule(Shell& sh) {
  auto& st = sh.st;
  const auto c = static_cast<unsigned char>(st.lastKeyChar);
  if (c < 1 || c > 26) return;
  const char letter = static_cast<char>(c + 64);
  if (letter <= st.lastDriveLetter && letter != st.driveLetter) {
    st.driveSpec = std::string{letter, ':', '\\'};
    st.driveLetter = letter;
    selectDrive(sh, StartAction::Wait);
  } else {
    dispatchItem(sh, StartAction::Wait);
  }
}

}  // namespace qz::menu
