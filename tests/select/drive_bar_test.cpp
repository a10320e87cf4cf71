/*
 * Tests the drive bar and the `selectDrive` loop that picks a search root. `drawDriveBar` lays the
 * drives out on row 3 and highlights one. `selectDrive` reads keys and clicks until a drive is
 * accepted or the user leaves for the main menu. In tool mode ('T') an accepted drive is searched
 * at once. In the backup modes ('B', and 'R' for the prompt test) only the root is set and the bar
 * starts on C. Refused drives beep and start the loop over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "select/dir_search.hpp"
#include "select/drive_bar.hpp"
#include "select_fixture.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// Drives A (diskette in the drive), C, D (network), H; B, E, F and G do not exist.
void describeDrives(TestMachine& tm, bool disketteInA = true) {
  // Drive C comes from the machine itself. A counts as available even when its folder is missing,
  // so `disketteInA` only decides whether A holds a readable diskette.
  tm.addDrive('D').remote = true;
  tm.addDrive('H');
  if (disketteInA) fs::create_directories(tm.root() / "A");
}

class DriveBarTest : public SelectTest {};

TEST_F(DriveBarTest, AvailabilityAndDriveAttributes) {
  describeDrives(tm, false);  // no diskette: the drive still counts
  tm.addDrive('E').subst = true;
  Shell& sh = up();
  struct Case {
    char letter;
    bool available, remote, subst;
  };
  for (const Case& c :
       {Case{'A', true, false, false}, Case{'b', false, false, false},
        Case{'c', true, false, false}, Case{'D', true, true, false}, Case{'E', true, false, true},
        Case{'F', false, false, false}, Case{'Z', false, false, false}}) {
    // Both flags are cleared before each call, so a value left over from the previous letter
    // cannot pass as this letter's result. Lower-case letters are accepted.
    sh.st.driveIsRemote = sh.st.driveIsSubst = false;
    EXPECT_EQ(isDriveAvailable(sh, c.letter), c.available) << c.letter;
    EXPECT_EQ(sh.st.driveIsRemote, c.remote) << c.letter;
    EXPECT_EQ(sh.st.driveIsSubst, c.subst) << c.letter;
  }
  EXPECT_EQ(sh.pc.runtime.ioResult(), 0);
}

TEST_F(DriveBarTest, BarShowsAvailableDrivesWithGapsAndOneHighlight) {
  describeDrives(tm);
  Shell& sh = up();
  const auto& bar = sh.st.elementColours.driveBar;
  const auto& cursor = sh.st.elementColours.driveCursor;

  // Each drive takes three cells starting at column 3 × (letter index) + 3: A at 3–5, C at 9–11, D
  // at 12–14, H at 24–26. The highlight covers the space and the letter with its colon. Cells
  // without a drive are drawn in the bar background on itself.
  EXPECT_TRUE(drawDriveBar(sh, 'd'));
  EXPECT_EQ(sh.st.driveLetter, 'D');
  EXPECT_EQ(sh.st.driveSpec.str(), "D:");
  EXPECT_EQ(tm.rowText(3), "   A:    C: D:          H:" + std::string(54, ' '));
  EXPECT_EQ(tm.attrAt(1, 3), bar.bg + 16 * bar.bg);
  EXPECT_EQ(tm.attrAt(10, 3), bar.fg + 16 * bar.bg);
  for (int col = 12; col <= 14; ++col) EXPECT_EQ(tm.attrAt(col, 3), cursor.fg + 16 * cursor.bg);

  // A letter that is not on the bar still updates `driveSpec`, but the call returns false and no
  // cell gets the cursor colours.
  EXPECT_FALSE(drawDriveBar(sh, 'E'));  // a gap: nothing highlighted
  EXPECT_EQ(sh.st.driveSpec.str(), "E:");
  for (int col = 1; col <= 80; ++col) EXPECT_NE(tm.attrAt(col, 3), cursor.fg + 16 * cursor.bg);
}

// One run of the drive selection on a fresh machine.
struct BarCase {
  const char* name;
  char mode;  // T tool, B backup
  std::function<void(TestMachine&)> script;
  std::optional<std::string> accepted;  // the search root accepted; none: left to the main menu
};

// Each case runs on a fresh machine with drives A, C, D and H. Keys whose codes equal Ctrl+letter
// count as that letter: Backspace (8) as H, and Tab (9) as I, which lies beyond H and leaves C. A
// key that names no drive leaves C in place. In backup mode, keys cannot reach A (Left stops at C,
// and "a" and Ctrl+B are refused), but a click on A accepts it.
TEST(DriveSelectionTable, KeysAndClicksInBothModes) {
  using TM = TestMachine;
  const BarCase cases[] = {
      {"Enter", 'T', [](TM& t) { t.key(keys::kEnter); }, "C:\\"},
      {"Right", 'T', [](TM& t) { t.key(keys::kRight).key(keys::kEnter); }, "D:\\"},
      {"Right over the gap", 'T',
       [](TM& t) { t.key(keys::kRight).key(keys::kRight).key(keys::kEnter); }, "H:\\"},
      {"Right at the end", 'T',
       [](TM& t) {
         for (int i = 0; i < 4; ++i) t.key(keys::kRight);
         t.key(keys::kEnter);
       },
       "H:\\"},
      {"Left over the gap", 'T', [](TM& t) { t.key(keys::kLeft).key(keys::kEnter); }, "A:\\"},
      {"Letter", 'T', [](TM& t) { t.keys("d"); }, "D:\\"},
      {"Upper-case letter", 'T', [](TM& t) { t.keys("H"); }, "H:\\"},
      {"Letter beyond the last drive", 'T', [](TM& t) { t.keys("z"); }, "C:\\"},
      {"Ctrl+letter", 'T', [](TM& t) { t.key(ctrlKey('d')); }, "D:\\"},
      {"Backspace is H", 'T', [](TM& t) { t.keys("\b"); }, "H:\\"},
      {"Tab is I, beyond the last drive", 'T', [](TM& t) { t.keys("\t"); }, "C:\\"},
      {"Down", 'T', [](TM& t) { t.key(keys::kDown); }, "C:\\"},
      {"Space", 'T', [](TM& t) { t.keys(" "); }, "C:\\"},
      {"Digit", 'T', [](TM& t) { t.keys("5"); }, "C:\\"},
      {"Alt+L ignored", 'T', [](TM& t) { t.key(keys::kAltL).key(keys::kEnter); }, "C:\\"},
      {"Click another drive", 'T', [](TM& t) { t.click(13, 3); }, "D:\\"},
      {"Click its first column", 'T', [](TM& t) { t.click(24, 3); }, "H:\\"},
      {"Click the highlighted drive", 'T', [](TM& t) { t.click(11, 3); }, "C:\\"},
      {"Click elsewhere", 'T', [](TM& t) { t.click(40, 12).key(keys::kEnter); }, "C:\\"},
      {"Esc", 'T', [](TM& t) { t.key(keys::kEsc); }, std::nullopt},
      {"Right button", 'T', [](TM& t) { t.click(40, 12, 2); }, std::nullopt},
      {"Backup: Enter", 'B', [](TM& t) { t.key(keys::kEnter); }, "C:\\"},
      {"Backup: Left stops at C", 'B', [](TM& t) { t.key(keys::kLeft).key(keys::kEnter); }, "C:\\"},
      {"Backup: letter A", 'B', [](TM& t) { t.keys("a"); }, "C:\\"},
      {"Backup: Ctrl+B", 'B', [](TM& t) { t.key(ctrlKey('b')); }, "C:\\"},
      {"Backup: letter D", 'B', [](TM& t) { t.keys("d"); }, "D:\\"},
      {"Backup: Right", 'B', [](TM& t) { t.key(keys::kRight).key(keys::kEnter); }, "D:\\"},
      {"Backup: click on A accepts it", 'B', [](TM& t) { t.click(4, 3); }, "A:\\"},
      {"Backup: click on missing B is refused", 'B', [](TM& t) { t.click(7, 3).key(keys::kEnter); },
       "C:\\"},
      {"Backup: click on D", 'B', [](TM& t) { t.click(12, 3); }, "D:\\"},
      {"Backup: Esc", 'B', [](TM& t) { t.key(keys::kEsc); }, std::nullopt},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    describeDrives(tm);
    Shell& sh = bringUpSelect(tm);
    sh.st.selectionMode = c.mode;
    sh.st.driveLetter = 'C';
    // Starting the backup cases on H shows that the backup bar ignores the earlier choice.
    if (c.mode == 'B') sh.st.driveLetter = 'H';  // the backup bar opens on C whatever was chosen
    sh.st.searchRoot = "unchanged";
    c.script(tm);

    // `scriptExhausted` false means `selectDrive` finished before the scripted input ran out.
    const RunResult r = tm.run([](Shell& s) { selectDrive(s, StartAction::Wait); });
    EXPECT_FALSE(r.scriptExhausted);
    if (c.accepted) {
      EXPECT_FALSE(r.enteredMainMenu.has_value());
      EXPECT_EQ(sh.st.searchRoot.str(), *c.accepted);
      EXPECT_EQ(sh.st.driveSpec.str(), c.accepted->substr(0, 2));
      // Only tool mode searches: the root record is written as the root followed by " (ALL)".
      // Backup mode leaves the list empty.
      if (c.mode == 'T') {
        ASSERT_GE(sh.st.dirCount, 1);
        EXPECT_EQ(sh.st.dirList[1]->path.str(), *c.accepted + " (ALL)");
        EXPECT_EQ(sh.st.selectionMode, 'T');
      } else {
        EXPECT_EQ(sh.st.dirCount, 0);  // nothing searched
        EXPECT_EQ(sh.st.selectionMode, 'B');
      }
      // Whatever drive is accepted, the current directory ends on C:\, where `up()` left it.
      EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\");
    } else {
      // Leaving without a choice enters the main menu with 0, switches the mode back to 'T', keeps
      // `searchRoot`, and repaints row 3 as one repeated byte in the desktop colours.
      EXPECT_EQ(r.enteredMainMenu, std::optional<std::uint8_t>(0));
      EXPECT_EQ(sh.st.selectionMode, 'T');
      EXPECT_EQ(sh.st.searchRoot.str(), "unchanged");
      EXPECT_EQ(tm.rowBytes(3), std::string(80, '\xDF'));
      EXPECT_EQ(tm.attrAt(1, 3), sh.st.elementColours.desktop.fg + 16 * 7);
    }
  }
}

// In tool mode, `selectDrive` resets `dirSelected` to 1. Mode 'R' shows the backup prompt and
// opens the bar on C.
TEST_F(DriveBarTest, PromptsOfTheTwoModes) {
  describeDrives(tm);
  Shell& sh = up();
  sh.st.dirSelected = 9;
  tm.run([](Shell& s) { selectDrive(s, StartAction::Wait); });
  const std::string tool = "Select drive. Use arrows, key, Ctrl+key or mouse.";
  EXPECT_EQ(tm.textAt(2, 24, static_cast<int>(tool.size()) + 1), tool + " ");
  EXPECT_EQ(sh.st.dirSelected, 1);

  sh.st.selectionMode = 'R';
  tm.run([](Shell& s) { selectDrive(s, StartAction::Wait); });
  const std::string copy = "Select the drive to backup or restore. Press ENTER when done.";
  EXPECT_EQ(tm.textAt(2, 24, static_cast<int>(copy.size()) + 1), copy + " ");
  EXPECT_EQ(tm.textAt(9, 3, 3), " C:");
  EXPECT_EQ(tm.attrAt(10, 3),
            sh.st.elementColours.driveCursor.fg + 16 * sh.st.elementColours.driveCursor.bg);
}

// A click on the menu bar at (45,2) ends the selection with item 3 chosen. No search runs, the
// root is kept, and the main menu is not entered.
TEST_F(DriveBarTest, ClickOnTheMenuBarEndsWithoutAChoice) {
  describeDrives(tm);
  Shell& sh = up();
  sh.st.searchRoot = "D:\\";
  sh.st.selectedItem = menuItemNumbered(1);
  tm.click(45, 2);
  const RunResult r = tm.run([](Shell& s) { selectDrive(s, StartAction::Wait); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_FALSE(r.enteredMainMenu.has_value());
  EXPECT_EQ(itemNumber(sh.st.selectedItem), 3);
  EXPECT_EQ(sh.st.searchRoot.str(), "D:\\");
  EXPECT_EQ(sh.st.dirCount, 0);
}

TEST_F(DriveBarTest, RefusedDriveStartsOverOnTheCurrentDrive) {
  describeDrives(tm, false);  // drive A has no diskette
  Shell& sh = up();
  sh.pc.dos.chDir("C:\\QZ");
  sh.st.driveLetter = 'A';
  sh.st.targetFree = 5;
  // With autoAccept 7 nothing is read: A is refused, C accepted at once.
  const RunResult r = tm.run([](Shell& s) { selectDrive(s, StartAction::AcceptAtOnce); });
  EXPECT_FALSE(r.scriptExhausted);
  // The refused A costs exactly one 600 Hz tone and at least 1.5 s of waiting before C is accepted
  // and searched. The current directory C:\QZ is kept.
  EXPECT_EQ(tm.toneCount(600), 1);  // the error beep, sounds off or not
  EXPECT_GE(tm.elapsedMs(), 1500u);
  EXPECT_EQ(sh.st.searchRoot.str(), "C:\\");
  EXPECT_EQ(sh.st.driveLetter, 'C');
  EXPECT_EQ(sh.st.dirList[1]->path.str(), "C:\\ (ALL)");
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\QZ");
}

// "e" names a drive that is not on the bar, so it is refused with the beep. The following Enter
// then accepts C.
TEST_F(DriveBarTest, MissingDriveNamedByItsLetterIsRefused) {
  describeDrives(tm);
  Shell& sh = up();
  tm.keys("e").key(keys::kEnter);
  const RunResult r = tm.run([](Shell& s) { selectDrive(s, StartAction::Wait); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(tm.toneCount(600), 1);
  EXPECT_EQ(sh.st.searchRoot.str(), "C:\\");
}

TEST_F(DriveBarTest, DeclinedQuitStartsOver) {
  describeDrives(tm);
  Shell& sh = up();
  // Right moves to D, and Alt+Q opens the quit question. "n" declines it, so the run does not
  // halt, and Enter then accepts D.
  tm.key(keys::kRight).key(keys::kAltQ).keys("n").key(keys::kEnter);
  const RunResult r = tm.run([](Shell& s) { selectDrive(s, StartAction::Wait); });
  EXPECT_FALSE(r.halted);
  // The start-over highlights the drive chosen before the question.
  EXPECT_EQ(sh.st.searchRoot.str(), "D:\\");
}

}  // namespace
}  // namespace qz::test
