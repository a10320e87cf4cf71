// The off-line backup and restore dialog: partition, Backup or Restore, floppy drive, the
// insert prompt and the diskette check, then the copy walk and its completion message.
// Its own chirps and beeps play whatever the sound setting says.

#include "backup/backup_dialog.hpp"

#include <string>

#include "chrome/common_keys.hpp"
#include "chrome/main_screen.hpp"
#include "chrome/screen_chrome.hpp"
#include "select/dir_search.hpp"
#include "select/drive_bar.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/sound.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

enum class Step { Choice, Proceed, FloppyChoice, Insert, Check, Leave, LeaveToItemOne };

void readKey(Shell& sh) {
  sh.st.lastKey = readKeyOrButton(sh);
  sh.st.lastKeyChar = upperChar(static_cast<char>(sh.st.lastKey & 0xFF));
}

void openChoiceWindow(Shell& sh) {
  const auto& c = sh.st.elementColours;
  openWindow(sh, c.browserWindow.fg, c.browserWindow.bg, 6, 6, 17, 7);
  drawShadow(sh, c.shadow, 6, 6, 17, 7);
}

void drawFloppyChoice(Shell& sh) {
  const auto& r = sh.tk.roles;
  const bool a = sh.st.floppyPath[0] == 'A';
  writeAt(sh, 24, 10, " A:", a ? 0 : r.white, a ? 7 : r.red);
  writeAt(sh, 24, 11, " B:", a ? r.white : 0, a ? r.red : 7);
}

void chooseFloppy(Shell& sh, char letter) {
  sh.st.floppyPath = std::string(1, letter);
  drawFloppyChoice(sh);
}

bool isBackup(const Shell& sh) {
  return sh.st.selectionMode == 'B';
}

// The choice window takes the common keys but F10 (which only redraws the choice), and its
// left click does not go to the menu bar (a click outside the window proceeds).
constexpr CommonKeys kChoiceCommonKeys =
    CommonKeys::all().without(keys::kF10).withoutMenuBarClick();

// The floppy window only asks to quit (Alt+Q, Alt+X); its left click is its own.
constexpr CommonKeys kFloppyCommonKeys = CommonKeys::none().with(keys::kAltQ).with(keys::kAltX);

// The choice window's keys; returns the next step and may change the choice.
Step choiceKey(Shell& sh, int& choice) {
  auto& st = sh.st;
  if (pollGoButton(sh)) return Step::Proceed;
  readKey(sh);
  switch (st.lastKey) {
    case keys::kUp:
      choice = 1;
      return Step::Choice;
    case keys::kDown:
      choice = 2;
      return Step::Choice;
    default:
      break;
  }
  if (st.lastKeyChar == 'B') {
    choice = 1;
    return Step::Proceed;
  }
  if (st.lastKeyChar == 'R') {
    choice = 2;
    return Step::Proceed;
  }
  switch (st.lastKey) {
    case keys::kEnter:
      return Step::Proceed;
    case keys::kEsc:
    case keys::kRightButton:
      return Step::LeaveToItemOne;
    default:
      break;
  }
  switch (actOnCommonKey(sh, kChoiceCommonKeys)) {
    case CommonOutcome::NotCommon:
    case CommonOutcome::Done:
    case CommonOutcome::MenuBar:  // not taken here
      return Step::Choice;
    case CommonOutcome::QuitDeclined:
      return Step::Proceed;
    case CommonOutcome::OtherClick:
      if (!mouseInBox(sh, 6, 6, 17, 7)) return Step::Proceed;
      if (mouseRow(sh) - 5 == choice) return Step::Proceed;
      choice = mouseRow(sh) == 7 ? 2 : 1;
      return Step::Choice;
  }
  return Step::Choice;
}

// The floppy window's keys (no Go! button here).
Step floppyKey(Shell& sh) {
  auto& st = sh.st;
  showPrompt(sh, isBackup(sh) ? "Select target drive. Press A or B."
                              : "Select source drive. Press A or B.");
  readKey(sh);
  if (st.lastKey == keys::kUp || st.lastKeyChar == 'A') {
    chooseFloppy(sh, 'A');
    return Step::FloppyChoice;
  }
  if (st.lastKey == keys::kDown || st.lastKeyChar == 'B') {
    chooseFloppy(sh, 'B');
    return Step::FloppyChoice;
  }
  switch (st.lastKey) {
    case keys::kEnter:
      return Step::Insert;
    case keys::kEsc:
    case keys::kRightButton:
      return Step::Leave;
    case keys::kLeftButton: {
      if (!mouseInBox(sh, 24, 10, 26, 11)) return Step::Insert;
      const int chosenRow = st.floppyPath[0] == 'A' ? 10 : 11;
      if (mouseRow(sh) == chosenRow) return Step::Insert;
      chooseFloppy(sh, mouseRow(sh) == 10 ? 'A' : 'B');
      return Step::FloppyChoice;
    }
    default:
      break;
  }
  if (actOnCommonKey(sh, kFloppyCommonKeys) == CommonOutcome::QuitDeclined) return Step::Insert;
  return Step::FloppyChoice;
}

// The insert prompt, built afresh from the chosen letter at every visit.
Step insertPrompt(Shell& sh) {
  auto& st = sh.st;
  const std::string letter(1, st.floppyPath[0]);
  if (isBackup(sh)) {
    showPrompt(sh,
               "Insert a formatted diskette in drive " + letter + " and press ENTER to backup.");
    st.floppyPath = letter + ":\\";
  } else {
    showPrompt(sh,
               "Insert the backup diskette in drive " + letter + " and press ENTER to proceed.");
    st.floppyPath = letter + ":\\BAK";
  }
  st.lastKey = readKeyOrButton(sh);
  if (st.lastKey == keys::kEnter || st.lastKey == keys::kLeftButton) return Step::Check;
  if (st.lastKey == keys::kEsc || st.lastKey == keys::kRightButton) return Step::Leave;
  return Step::FloppyChoice;
}

// A backup diskette only has to be readable at its root; a restore diskette needs BAK.
bool diskettePasses(Shell& sh) {
  auto& dos = sh.pc.dos;
  chirpUp(sh);
  const std::string home = dos.getDir(0);
  const bool ok = dos.chDir(sh.st.floppyPath.str()) == 0;
  dos.chDir(home);
  sh.pc.runtime.ioResult();
  if (ok) return true;
  beep(sh);
  showPrompt(sh, isBackup(sh) ? "Drive not available or disk not formated."
                              : "Not a valid Tarvolanth backup or not formated.");
  sh.pc.delay(2000);
  return false;
}

void copyTree(Shell& sh) {
  auto& st = sh.st;
  st.partitionRoot = st.searchRoot.str();
  if (!isBackup(sh)) st.searchRoot = st.floppyPath.str();
  searchDirectories(sh);
  st.searchRoot = st.partitionRoot.str();
  if (!st.copyStopped)
    showPrompt(sh, isBackup(sh) ? "Off-line backup of is done." : "Off-line restoration is done.");
  chirpDown(sh);
  st.lastKey = readKeyOrButton(sh);
}

}  // namespace

void drawBackupChoice(Shell& sh, int choice) {
  const auto& c = sh.st.elementColours;
  const ColourPair& backup = choice == 1 ? c.treeCursor : c.treeText;
  const ColourPair& restore = choice == 1 ? c.treeText : c.treeCursor;
  writeAt(sh, 6, 6, "  Backup    ", backup.fg, backup.bg);
  writeAt(sh, 6, 7, "  Restore   ", restore.fg, restore.bg);
  showPrompt(sh, choice == 1 ? "Backup a partition signature's tree to floppy."
                             : "Restore signature's tree from floppy to a partition.");
}

void offlineBackupDialog(Shell& sh) {
  auto& st = sh.st;
  st.selectionMode = 'B';
  selectDrive(sh, StartAction::Wait);
  freeDirList(sh);
  chirpUp(sh);

  int choice = 1;
  Step step = Step::Choice;
  for (;;) {
    switch (step) {
      case Step::Choice:
        if (sh.tk.windowDepth == 0) {
          openChoiceWindow(sh);
          choice = 1;
        }
        drawBackupChoice(sh, choice);
        step = choiceKey(sh, choice);
        break;
      case Step::Proceed:
        chirpUp(sh);
        st.selectionMode = choice == 1 ? 'B' : 'R';
        st.copyStopped = false;
        openWindow(sh, sh.tk.roles.lightRed, sh.tk.roles.red, 24, 10, 26, 11);
        drawShadow(sh, st.elementColours.shadow, 24, 10, 26, 11);
        chooseFloppy(sh, 'A');
        step = Step::FloppyChoice;
        break;
      case Step::FloppyChoice:
        step = floppyKey(sh);
        break;
      case Step::Insert:
        step = insertPrompt(sh);
        break;
      case Step::Check:
        if (!diskettePasses(sh)) {
          step = Step::Insert;
          break;
        }
        copyTree(sh);
        step = Step::Choice;
        break;
      case Step::LeaveToItemOne:
        st.selectedItem = MenuItem::IntegrityTest;
        [[fallthrough]];
      case Step::Leave:
        st.selectionMode = 'T';
        closeWindows(sh, sh.tk.windowDepth);
        return;
    }
  }
}

}  // namespace qz
