/*
 * Runs one of the two tool submenus as a Session that loops until a key, a click or the Go! button
 * yields Leave. Each pass redraws the seven entries. It then either runs the current entry or
 * passes the key through four stages in turn: key() for the submenu's own keys, actOnCommonKey,
 * the scanner-or-not differences, and characterTable for hotkeys. runCurrent runs spec.program
 * with argument text built from the shell state, opens the report viewer, or, for an entry without
 * an option, runs the name dialog and re-enters the main menu. A drive change browses the new
 * drive and returns Restart, which reopens the box at entry 1.
 */
#include "submenus/tool_submenu.hpp"

#include "backup/backup_dialog.hpp"
#include "chrome/common_keys.hpp"
#include "chrome/launcher.hpp"
#include "chrome/main_screen.hpp"
#include "chrome/menu_texts.hpp"
#include "chrome/screen_chrome.hpp"
#include "select/browser.hpp"
#include "select/drive_bar.hpp"
#include "select/report_viewer.hpp"
#include "submenus/signature_name.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/prompts.hpp"
#include "ui/windows.hpp"

namespace qz::submenu {

namespace {

// Seven rows, one per entry: entry i is drawn on row 13 + i, so entry 1 is on row 14 and entry 7
// on row 20.
constexpr int kTopRow = 14;
constexpr int kBottomRow = 20;

// Stay keeps looping, Leave returns from loop(), and Restart reopens the box after a drive change.
enum class Outcome { Stay, Leave, Restart };

// Every common key, F10 included; the scanner's inverse items answer F1 themselves.
constexpr CommonKeys kSubmenuCommonKeys = CommonKeys::all();

// State of one visit to a submenu: currentItem is 1-based (1 to 7), and item 7 is always the Last
// report entry.
struct Session {
  Shell& sh;
  const Spec& spec;
  int currentItem = 1;
  // Changed only by characterTable, when L or X is pressed.
  char reportLetter = 'L';  // L on entering; a restart after a drive change keeps it

  // The box interior is 12 columns wide, boxLeft to boxLeft + 11, matching the 12-character
  // labels.
  int boxRight() const { return spec.boxLeft + 11; }

  void closeAll() { closeWindows(sh, sh.tk.windowDepth); }
  // Keeps the bottom window open and closes everything above it, which is how Esc and a finished
  // run leave the screen.
  void closeAllButFirst() { closeWindows(sh, sh.tk.windowDepth - 1); }

  // Declared [[noreturn]], so callers in key() need no return or break after it.
  [[noreturn]] void backToMainMenu() {
    closeAll();
    enterMainMenu(StartAction::Wait);
  }

  Outcome driveChange(char letter) {
    auto& st = sh.st;
    // Letters past the last drive, or the drive already selected, change nothing; with
    // lastDriveLetter 'D', a request for 'E' gives Stay.
    if (letter > st.lastDriveLetter || letter == st.driveLetter) return Outcome::Stay;
    // For example, 'D' becomes "D:\".
    st.driveSpec = std::string(1, letter) + ":\\";
    st.driveLetter = letter;
    closeAll();
    // The drive selector and the directory browser both take the new drive at once, before the box
    // is reopened on Restart.
    selectDrive(sh, StartAction::AcceptAtOnce);
    browseDirectories(sh, StartAction::AcceptAtOnce);
    return Outcome::Restart;
  }

  Outcome runCurrent() {
    auto& st = sh.st;
    drawEntries(sh, spec, currentItem);
    const Entry& e = spec.entries[static_cast<std::size_t>(currentItem - 1)];
    // Any entry other than Last report with no option is the dialog entry.
    if (currentItem != 7 && e.option == nullptr) {
      // The signatures file name dialog, then straight back into this item's flow.
      closeAll();
      nameSignatureFile(sh);
      enterMainMenu(StartAction::AcceptAtOnce);
    }
    // The Last report entry has no option, so toolOption is empty for it.
    st.toolOption = e.option ? e.option : "";
    // Declining the confirmation behaves like Esc: the box closes and lastKeyChar is set to the
    // Esc character for the caller.
    if (e.confirm && !askYesNo(sh, "Confirm to Proceed. (Y/N)?")) {
      closeAllButFirst();
      st.lastKeyChar = keys::kEscChar;
      return Outcome::Leave;
    }
    if (currentItem == 7) {
      viewReport(sh, reportLetter);
      return Outcome::Leave;
    }
    // The switch, a space, then the start path with the option appended directly; any separator
    // between path and option must come from the option text itself.
    const std::string argumentText =
        st.subdirSwitch.str() + " " + st.toolStartPath.str() + st.toolOption.str();
    runTool(sh, argumentText, spec.program);
    pressAnyKeyToResume(sh);
    closeAllButFirst();
    return Outcome::Leave;
  }

  // A left click that the help line and the menu bar did not take: the drive bar or the box.
  Outcome otherClick() {
    auto& st = sh.st;
    // 'A' is 65, so 'A' gives 1 and 'C' gives 3.
    const int lastDrive = st.lastDriveLetter - 64;
    // The drive bar is on row 3, with three columns per drive starting at column 3; with last
    // drive 'C' it spans columns 3 to 11.
    if (mouseInBox(sh, 3, 3, 3 * lastDrive + 2, 3))
      return driveChange(static_cast<char>((mouseColumn(sh) - 3) / 3 + 65));
    if (mouseInBox(sh, spec.boxLeft, kTopRow, boxRight(), kBottomRow)) {
      // Row r is item r - 13. Clicking the highlighted item runs it; clicking another item only
      // moves the highlight there.
      if (mouseRow(sh) - 13 == currentItem) return runCurrent();
      currentItem = mouseRow(sh) - 13;
    }
    return Outcome::Stay;
  }

  Outcome characterTable() {
    auto& st = sh.st;
    const char c = st.lastKeyChar;
    // Only entries 1 to 6 are matched by hotkey; item 7 is reached through L or X below.
    for (int i = 1; i <= 6; ++i) {
      if (c == spec.entries[static_cast<std::size_t>(i - 1)].hotkey) {
        currentItem = i;
        return runCurrent();
      }
    }
    // L or X highlights Last report and picks which report it will show, without running it.
    if (c == 'L' || c == 'X') {
      currentItem = 7;
      reportLetter = c;
      return Outcome::Stay;
    }
    if (c == 'Q') {
      confirmQuit(sh);
      return Outcome::Stay;
    }
    // Control characters 1 to 26 (Ctrl+A to Ctrl+Z) pick a drive: Ctrl+C is 3, and 3 + 64 = 67,
    // which is 'C'.
    if (c >= 1 && c <= 26) return driveChange(static_cast<char>(c + 64));
    return Outcome::Stay;
  }

  // The runs of the file comparer from inside the submenu come back to this item.
  void runComparer() {
    auto& st = sh.st;
    // Marks the file comparer on the menu bar while it runs, then restores this submenu's item.
    st.selectedItem = MenuItem::FileComparer;
    drawMenuBar(sh);
    runTool(sh, "", menu::kFileComparer);
    st.selectedItem = spec.item;
    drawMenuBar(sh);
  }

  Outcome key() {
    auto& st = sh.st;
    const bool scanner = spec.scanner;
    // Keys handled here take precedence; anything left falls through to the common keys below.
    switch (st.lastKey) {
      case keys::kEnter:
        return runCurrent();
      case keys::kCentreButton:
      case keys::kF1:
        // The scanner's inverse items have their own help topic; otherwise a common key.
        if (!scanner || currentItem < 4 || currentItem > 6) break;
        showHelp(sh, "Inverse");
        return Outcome::Stay;
      case keys::kHome:
        backToMainMenu();
      case keys::kUp:
        // No wrap-around: Up stops at item 1, and Down stops at item 7.
        if (currentItem > 1) --currentItem;
        return Outcome::Stay;
      case keys::kDown:
        if (currentItem < 7) ++currentItem;
        return Outcome::Stay;
      case keys::kAltR:
        closeAll();
        // Closes every window and only selects Boot recovery on the menu bar; the loop then
        // returns.
        st.selectedItem = MenuItem::BootRecovery;
        drawMenuBar(sh);
        return Outcome::Leave;
      case keys::kEsc:
      case keys::kRightButton:
        closeAllButFirst();
        st.lastKeyChar = keys::kEscChar;
        return Outcome::Leave;
      case keys::kAltH:
        runComparer();
        return Outcome::Stay;
      case keys::kAltO:
        closeAll();
        offlineBackupDialog(sh);
        return Outcome::Leave;
      case keys::kAltA:
        // The report is shown, and then the key's character still goes through the hotkey table.
        viewReport(sh, 'A');
        return characterTable();
      case keys::kAltC:
        viewReport(sh, 'C');
        return characterTable();
      default:
        break;
    }
    // Reached only for keys not handled by the switch above.
    switch (actOnCommonKey(sh, kSubmenuCommonKeys)) {
      case CommonOutcome::NotCommon:
        break;
      case CommonOutcome::Done:
      case CommonOutcome::QuitDeclined:
        return Outcome::Stay;
      case CommonOutcome::MenuBar:
        return Outcome::Leave;
      case CommonOutcome::OtherClick:
        return otherClick();
    }
    // The non-scanner submenu answers Alt+V and Right; the scanner answers Alt+I, Left and
    // Ctrl+F9. Each of these except Ctrl+F9 goes back to the main menu with another item selected.
    if (!scanner) {
      if (st.lastKey == keys::kAltV) {
        st.selectedItem = MenuItem::VirusScanner;
        backToMainMenu();
      }
      if (st.lastKey == keys::kRight) {
        st.selectedItem = MenuItem::FileComparer;
        backToMainMenu();
      }
    } else {
      if (st.lastKey == keys::kAltI) {
        st.selectedItem = MenuItem::IntegrityTest;
        backToMainMenu();
      }
      if (st.lastKey == keys::kLeft) {
        st.selectedItem = MenuItem::BootRecovery;
        backToMainMenu();
      }
      if (st.lastKey == keys::kCtrlF9) {
        // Ctrl+F9 toggles glazeonMode and briefly shows its new state.
        st.glazeonMode = !st.glazeonMode;
        const auto& r = sh.tk.roles;
        centredMessage(sh, st.glazeonMode ? "Glazeon ON" : "Glazeon OFF", 9, r.lightMagenta, 15,
                       r.magenta, 1500);
        return characterTable();
      }
    }
    return characterTable();
  }

  void openBox() {
    flushInput(sh);
    // The window and shadow are opened only while fewer than two windows exist, so a box already
    // on screen is not opened a second time.
    if (sh.tk.windowDepth < 2) {
      const auto& menuColours = sh.st.elementColours.*(spec.colours);
      openWindow(sh, sh.tk.roles.lightRed, menuColours.bg, spec.boxLeft, kTopRow, boxRight(),
                 kBottomRow);
      drawShadow(sh, sh.st.elementColours.shadow, spec.boxLeft, kTopRow, boxRight(), kBottomRow);
    }
    // Each opening, including after Restart, starts the highlight at entry 1.
    currentItem = 1;
  }

  void loop() {
    openBox();
    for (;;) {
      drawEntries(sh, spec, currentItem);
      Outcome o = Outcome::Stay;
      // The Go! button runs the highlighted entry without reading a key.
      if (pollGoButton(sh)) {
        o = runCurrent();
      } else {
        sh.st.lastKey = readKeyOrButton(sh);
        // The low byte of the key word, upper-cased, so the hotkey tests in characterTable need
        // only capital letters.
        sh.st.lastKeyChar = upperChar(static_cast<char>(sh.st.lastKey & 0xFF));
        o = key();
      }
      if (o == Outcome::Leave) return;
      if (o == Outcome::Restart) openBox();
    }
  }
};

}  // namespace

std::string lastReportPrompt(const Shell& sh, const Spec& spec) {
  return std::string("View the last ") + sh.st.driveSpec.str() + "\\" + spec.reportName +
         " file. Press X for the QZX report instead.";
}

void drawEntries(Shell& sh, const Spec& spec, int current) {
  const auto& st = sh.st;
  const auto& menuColours = st.elementColours.*(spec.colours);
  // BIOS video mode 7 is the monochrome text mode, which gets fixed black-and-grey colours below.
  const bool mono = sh.pc.video.mode() == 7;
  for (int i = 1; i <= 7; ++i) {
    const Entry& e = spec.entries[static_cast<std::size_t>(i - 1)];
    const bool highlighted = i == current;
    int fg = st.elementColours.submenuCursor.fg;
    int bg = highlighted ? st.elementColours.submenuCursor.bg : menuColours.bg;
    if (mono) {
      // On monochrome the highlight is colour 0 on 7 and the other entries 7 on 0.
      fg = highlighted ? 0 : 7;
      bg = highlighted ? 7 : 0;
    }
    writeAt(sh, spec.boxLeft, 13 + i, e.label, fg, bg);
    // Redraws the hotkey letter in the menu foreground colour; the character is label[hotkeyColumn
    // - boxLeft], so with boxLeft 30 and hotkeyColumn 32 it is label[2].
    writeAt(sh, e.hotkeyColumn, 13 + i, std::string(1, e.label[e.hotkeyColumn - spec.boxLeft]),
            menuColours.fg, bg);
  }
  const Entry& e = spec.entries[static_cast<std::size_t>(current - 1)];
  // Last report builds its prompt from the current drive; every other entry uses its fixed prompt.
  showPrompt(sh, current == 7 ? lastReportPrompt(sh, spec) : std::string(e.prompt));
  sh.pc.delay(50);
}

void run(Shell& sh, const Spec& spec) {
  Session s{sh, spec};
  s.loop();
}

}  // namespace qz::submenu
