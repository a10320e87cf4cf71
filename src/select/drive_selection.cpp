// Choosing a drive in the drive bar: for a suite tool (then the drive's directories are
// searched) or for the off-line backup and restore (hard-disk partitions only).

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

int numberOf(char letter) {
  return letter - 'A' + 1;
}
char letterOf(int number) {
  return static_cast<char>('A' + number - 1);
}

bool inCopyMode(const Shell& sh) {
  return sh.st.selectionMode == 'B' || sh.st.selectionMode == 'R';
}

// Moves the highlight to the next available drive in one direction; when there is none the
// highlight stays where it was.
int stepHighlight(Shell& sh, int index, int step, int lowest, int highest) {
  for (int i = index + step; i >= lowest && i <= highest; i += step) {
    if (drawDriveBar(sh, letterOf(i))) return i;
  }
  drawDriveBar(sh, letterOf(index));
  return index;
}

// The letter a key names: a letter itself, or Ctrl+letter (so also Backspace = H and
// Tab = I); 0 for any other key.
int driveNumberOfKey(char keyChar) {
  const auto c = static_cast<unsigned char>(keyChar);
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  if (c >= 1 && c <= 26) return c;
  return 0;
}

// Every common key, F10 included.
constexpr CommonKeys kDriveBarCommonKeys = CommonKeys::all();

// A key that names a letter from the lowest offered drive to the last one moves the index
// there; every key that reaches this rule accepts the drive then highlighted.
bool characterRule(Shell& sh, int& index, int lowest, int highest) {
  const int named = driveNumberOfKey(sh.st.lastKeyChar);
  if (named >= lowest && named <= highest) index = named;
  drawDriveBar(sh, letterOf(index));
  return true;
}

// A click on a drive of the bar highlights and accepts it, in every mode: only the arrows
// and the letters keep the backup and restore bar to C: onwards. True when a drive was hit.
bool clickOnBar(Shell& sh, int& index, int highest) {
  if (!mouseInBox(sh, 3, 3, 3 * highest + 2, 3)) return false;
  const int column = mouseColumn(sh);
  if (column / 3 != index) {
    index = (column - 3) / 3 + 1;
    drawDriveBar(sh, letterOf(index));
  }
  return true;
}

[[noreturn]] void leaveToMainMenu(Shell& sh) {
  auto& st = sh.st;
  if (inCopyMode(sh)) st.selectionMode = 'T';
  writeAt(sh, 1, 3, std::string(80, '\xDF'), st.elementColours.desktop.fg, 7);
  enterMainMenu(StartAction::Wait);
}

// Accepts the highlighted drive when its root can be made the current directory; the
// current directory is left as it was. False when the drive was refused.
bool acceptDrive(Shell& sh) {
  auto& st = sh.st;
  auto& dos = sh.pc.dos;
  st.searchRoot = st.driveSpec + "\\";
  const std::string remembered = dos.getDir(0);
  sh.pc.runtime.ioResult();
  const bool available = isDriveAvailable(sh, st.driveLetter) && dos.chDir(st.searchRoot) == 0;
  sh.pc.runtime.ioResult();
  dos.chDir(remembered);
  sh.pc.runtime.ioResult();
  if (available) {
    if (!inCopyMode(sh)) {
      searchDirectories(sh);
      finishTree(sh);
    }
    return true;
  }
  beep(sh);
  showPrompt(sh, "Drive not available.");
  sh.pc.delay(1500);
  st.searchRoot = remembered;
  st.driveLetter = remembered.empty() ? 'C' : upperChar(remembered[0]);
  return false;
}

}  // namespace

void selectDrive(Shell& sh, StartAction autoAccept) {
  auto& st = sh.st;
  const bool copying = inCopyMode(sh);
  const int lowest = copying ? 3 : 1;
  const int highest = numberOf(st.lastDriveLetter);

  for (;;) {  // the start, and every start-over
    st.targetFree = 0;
    st.targetFreeBefore = 0;
    int index;
    if (copying) {
      st.driveSpec = "C:";
      st.driveLetter = 'C';
      index = 3;
    } else {
      index = numberOf(st.driveLetter);
    }
    drawDriveBar(sh, st.driveLetter);
    if (copying) {
      showPrompt(sh, "Select the drive to backup or restore. Press ENTER when done.");
    } else {
      showPrompt(sh, "Select drive. Use arrows, key, Ctrl+key or mouse.");
      st.dirSelected = 1;
    }

    bool startOver = false;
    while (!startOver) {
      const bool goPressed = pollGoButton(sh);
      st.lastKey = (goPressed || autoAccept == StartAction::AcceptAtOnce) ? keys::kEnter
                                                                          : readKeyOrButton(sh);
      st.lastKeyChar = upperChar(static_cast<char>(st.lastKey & 0xFF));

      bool accept = false;
      switch (st.lastKey) {
        case keys::kEnter:
          accept = true;
          break;
        case keys::kLeft:
          index = stepHighlight(sh, index, -1, lowest, highest);
          break;
        case keys::kRight:
          index = stepHighlight(sh, index, +1, lowest, highest);
          break;
        case keys::kEsc:
        case keys::kRightButton:
          leaveToMainMenu(sh);
        default:
          switch (actOnCommonKey(sh, kDriveBarCommonKeys)) {
            case CommonOutcome::NotCommon:
              accept = characterRule(sh, index, lowest, highest);
              break;
            case CommonOutcome::Done:
              break;
            case CommonOutcome::QuitDeclined:
              startOver = true;
              break;
            case CommonOutcome::MenuBar:
              return;
            case CommonOutcome::OtherClick:
              accept = clickOnBar(sh, index, highest);
              break;
          }
          break;
      }
      if (accept) {
        if (acceptDrive(sh)) return;
        startOver = true;
      }
    }
  }
}

}  // namespace qz
