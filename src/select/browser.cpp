// The directory tree browser: the user picks the directory a suite tool starts from.

#include <algorithm>
#include <string>

#include "chrome/common_keys.hpp"
#include "chrome/main_screen.hpp"
#include "chrome/screen_chrome.hpp"
#include "select/browser.hpp"
#include "select/drive_bar.hpp"
#include "select/report_viewer.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

constexpr int kPage = 14;

// Opens the browser window for the list's width, unless the window on screen already fits.
void openBrowserWindow(Shell& sh) {
  auto& st = sh.st;
  if (sh.tk.windowDepth == 2) closeWindows(sh, 1);

  int width = 20;
  for (int k = 1; k <= st.dirCount; ++k) {
    const DirEntry& e = *st.dirList[static_cast<std::size_t>(k)];
    const int needed = static_cast<int>(e.prefix.size() + displayName(e.path).size());
    if (width - 2 < needed) width = needed + 2;
  }
  st.browserRight = static_cast<std::int16_t>(width + 8);

  if ((sh.tk.windowDepth == 0 && st.dirCount > 0) || st.browserRight != st.browserDrawnRight) {
    if (st.browserRight != st.browserDrawnRight) closeWindows(sh, 1);
    const auto& window = st.elementColours.browserWindow;
    openWindow(sh, window.fg, window.bg, 8, 6, st.browserRight, 19);
    drawShadow(sh, st.elementColours.shadow, 8, 6, st.browserRight, 19);
    st.browserDrawnRight = st.browserRight;
  }
}

void selectAndRedraw(Shell& sh, int record) {
  sh.st.dirSelected = static_cast<std::int16_t>(record);
  drawDirList(sh);
}

void goHome(Shell& sh) {
  selectAndRedraw(sh, 1);
}
void goEnd(Shell& sh) {
  selectAndRedraw(sh, std::max<int>(sh.st.dirCount, 1));
}
void pageUp(Shell& sh) {
  selectAndRedraw(sh, std::max(sh.st.dirSelected - kPage, 1));
}
void pageDown(Shell& sh) {
  const int count = sh.st.dirCount;
  selectAndRedraw(sh, count > sh.st.dirSelected ? std::min(sh.st.dirSelected + kPage, count)
                                                : sh.st.dirSelected);
}

// The chosen record becomes the tools' start directory: the root row means the whole drive.
void acceptSelection(Shell& sh) {
  auto& st = sh.st;
  if (st.dirCount < 1) {
    // No record could be listed: the search root stands for the whole drive.
    st.toolStartPath = cutTo(st.searchRoot.str(), 3);
    st.subdirSwitch.clear();
    return;
  }
  const int k = std::clamp<int>(st.dirSelected, 1, st.dirCount);
  const std::string path = st.dirList[static_cast<std::size_t>(k)]->path.str();
  st.toolStartPath = path;
  if (path.size() != 3) st.subdirSwitch = " -";
  if (path.find(" (ALL)") != std::string::npos) {
    st.toolStartPath = path.substr(0, 3);
    st.subdirSwitch.clear();
  }
}

[[noreturn]] void leaveToMainMenu(Shell& sh, StartAction autoAccept) {
  auto& st = sh.st;
  st.toolStartPath = "\\";
  st.subdirSwitch.clear();
  closeWindows(sh, sh.tk.windowDepth);
  enterMainMenu(autoAccept);
}

[[noreturn]] void switchItemAndLeave(Shell& sh, MenuItem item, StartAction autoAccept) {
  sh.st.selectedItem = item;
  drawMenuBar(sh);
  leaveToMainMenu(sh, autoAccept);
}

void switchItemAndReturn(Shell& sh, MenuItem item) {
  closeWindows(sh, sh.tk.windowDepth);
  sh.st.selectedItem = item;
  drawMenuBar(sh);
}

// Another drive chosen from the browser: its list is built (or kept) by the drive
// selection. False when the letter names no drive of the machine or the drive already shown.
bool changeDrive(Shell& sh, char letter) {
  auto& st = sh.st;
  if (letter > st.lastDriveLetter || letter == st.driveLetter) return false;
  st.driveSpec = std::string{letter, ':', '\\'};
  st.driveLetter = letter;
  selectDrive(sh, StartAction::AcceptAtOnce);
  drawDirList(sh);
  return true;
}

enum class Outcome { Stay, Done, DriveChanged };

// Every common key, F10 included.
constexpr CommonKeys kBrowserCommonKeys = CommonKeys::all();

// A left click that the help line and the menu bar did not take; the drive number is set
// when it fell on the drive bar.
Outcome onLeftClick(Shell& sh, StartAction autoAccept, int& driveNumber) {
  auto& st = sh.st;
  const int right = st.browserRight;
  const int lastDrive = st.lastDriveLetter - 'A' + 1;
  if (mouseInBox(sh, 3, 3, 3 * lastDrive + 2, 3)) {
    driveNumber = (mouseColumn(sh) - 3) / 3 + 1;
    return Outcome::Stay;
  }
  const int column = mouseColumn(sh);
  const int row = mouseRow(sh);
  if (mouseInBox(sh, 8, 5, right - 1, 20)) {
    if (row == 5 && column < 18) {
      goHome(sh);
    } else if (row == 5 && column > right - 10) {
      pageUp(sh);
    } else if (row == 20 && column < 18) {
      goEnd(sh);
    } else if (row == 20 && column > right - 10) {
      pageDown(sh);
    } else {
      const int record = row - 6 + st.dirTop;
      if (record == st.dirSelected && column < right - 3) {
        acceptSelection(sh);
        return Outcome::Done;
      }
      selectAndRedraw(sh, record);
    }
    return Outcome::Stay;
  }
  if (mouseInBox(sh, right, 6, right, 20)) {
    if (row == 6) {
      goHome(sh);
    } else if (row == 20) {
      goEnd(sh);
    } else {
      selectAndRedraw(sh, (row - 6) * st.dirCount / 13);
    }
    return Outcome::Stay;
  }
  if (column >= 61 && column <= 78) leaveToMainMenu(sh, autoAccept);
  return Outcome::Stay;
}

// One key word of the browser.
Outcome onKey(Shell& sh, StartAction autoAccept) {
  auto& st = sh.st;
  int driveNumber = 0;
  switch (st.lastKey) {
    case keys::kUp:
      selectAndRedraw(sh, st.dirSelected > 1 ? st.dirSelected - 1 : st.dirSelected);
      break;
    case keys::kDown:
      selectAndRedraw(sh, st.dirSelected < st.dirCount ? st.dirSelected + 1 : st.dirSelected);
      break;
    case keys::kPgUp:
      pageUp(sh);
      break;
    case keys::kPgDn:
      pageDown(sh);
      break;
    case keys::kHome:
      goHome(sh);
      break;
    case keys::kEnd:
      goEnd(sh);
      break;
    case keys::kEnter:
      acceptSelection(sh);
      return Outcome::Done;
    case keys::kEsc:
    case keys::kRightButton:
      leaveToMainMenu(sh, autoAccept);
    case keys::kRight:
      if (st.selectedItem == MenuItem::IntegrityTest)
        switchItemAndLeave(sh, MenuItem::FileComparer, autoAccept);
      break;
    case keys::kLeft:
      if (st.selectedItem == MenuItem::VirusScanner)
        switchItemAndLeave(sh, MenuItem::BootRecovery, autoAccept);
      break;
    case keys::kAltI:
      switchItemAndLeave(sh, MenuItem::IntegrityTest, autoAccept);
    case keys::kAltV:
      switchItemAndLeave(sh, MenuItem::VirusScanner, autoAccept);
    case keys::kAltH:
      switchItemAndReturn(sh, MenuItem::FileComparer);
      return Outcome::Done;
    case keys::kAltR:
      switchItemAndReturn(sh, MenuItem::BootRecovery);
      return Outcome::Done;
    case keys::kAltA:
      viewReport(sh, 'A');
      closeWindows(sh, 1);
      break;
    case keys::kAltC:
      viewReport(sh, 'C');
      closeWindows(sh, 1);
      break;
    default:
      switch (actOnCommonKey(sh, kBrowserCommonKeys)) {
        case CommonOutcome::MenuBar:
          return Outcome::Done;
        case CommonOutcome::OtherClick:
          if (onLeftClick(sh, autoAccept, driveNumber) == Outcome::Done) return Outcome::Done;
          break;
        default:
          break;
      }
      break;
  }

  // The character step: a printable character looks for a directory, Ctrl+letter (also
  // Backspace and Tab) and a click on the drive bar change the drive.
  const auto c = static_cast<unsigned char>(st.lastKeyChar);
  if (c >= 0x21 && c <= 0xFE) {
    findByFirstChar(sh, static_cast<char>(c));
    drawDirList(sh);
  } else if (c >= 1 && c <= 26) {
    driveNumber = c;
  }
  if (driveNumber > 0 && changeDrive(sh, static_cast<char>('A' + driveNumber - 1))) {
    return Outcome::DriveChanged;
  }
  return Outcome::Stay;
}

}  // namespace

void browseDirectories(Shell& sh, StartAction autoAccept) {
  auto& st = sh.st;
  for (;;) {  // the start, and again after every drive change
    openBrowserWindow(sh);
    drawDirList(sh);
    Outcome outcome = Outcome::Stay;
    while (outcome == Outcome::Stay) {
      showPrompt(sh, "Select directory to start from. Use arrows, character keys or mouse.");
      const bool goPressed = pollGoButton(sh);
      if ((goPressed && st.dirCount > 0) ||
          (sh.tk.windowDepth == 1 && st.lastKeyChar == keys::kEscChar) ||
          autoAccept == StartAction::AcceptAtOnce) {
        st.lastKey = keys::kEnter;
      } else {
        st.lastKey = readKeyOrButton(sh);
      }
      st.lastKeyChar = upperChar(static_cast<char>(st.lastKey & 0xFF));
      outcome = onKey(sh, autoAccept);
    }
    if (outcome == Outcome::Done) return;
  }
}

}  // namespace qz
