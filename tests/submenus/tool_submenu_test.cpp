// The integrity checker's and the scanner's submenus: what each entry runs, which entries
// ask first, the report letter, clicks and drive changes.

#include <gtest/gtest.h>

#include <functional>

#include "submenus/integrity_menu.hpp"
#include "submenus/scanner_menu.hpp"
#include "submenus/submenu_fixture.hpp"
#include "ui/input.hpp"

namespace qz {
namespace {

// One submenu letter press, with the child program and the command tail it is expected to produce.
struct EntryCase {
  const char* name;
  std::int16_t item;  // 1 integrity, 4 scanner
  char key;
  // True sets subdirSwitch to " -" and toolStartPath to C:\DOS, both of which show in the tail,
  // e.g. validateDos gives " - C:\DOS"; false leaves the path at C:\.
  bool subdirectory;  // C:\DOS chosen, else the (ALL) entry
  // Whether the entry asks for confirmation first, so a "y" is queued between the letter and the
  // Enter.
  bool asks;
  // The switch for the entry follows the path directly: secureAll gives " C:\/S", method2 " -
  // C:\DOS/M2".
  const char* tail;
};

class SubmenuEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SubmenuEntries, RunTheToolWithTheArgumentText) {
  const auto& c = GetParam();
  test::TestMachine tm;
  // Both programs are on disk, so each case finds the program its submenu runs.
  tm.writeFile("C:\\QZ\\QZB.EXE", "MZ");
  tm.writeFile("C:\\QZ\\QZSCAN.EXE", "MZ");
  test::bringUpShellState(tm);
  auto& st = tm.shell().st;
  // Item 1 selects the integrity checker's submenu, item 4 the scanner's; the run below calls the
  // matching function.
  st.selectedItem = menuItemNumbered(c.item);
  st.subdirSwitch = c.subdirectory ? " -" : "";
  st.toolStartPath = c.subdirectory ? "C:\\DOS" : "C:\\";
  tm.keys(std::string(1, c.key));
  if (c.asks) tm.keys("y");
  tm.key(keys::kEnter);  // "Press any key to resume"
  auto r = tm.run([&](Shell& sh) {
    if (c.item == 1)
      integritySubmenu(sh, StartAction::Wait);
    else
      scannerSubmenu(sh);
  });
  // False means the submenu returned on its own before the queued keys ran out.
  EXPECT_FALSE(r.scriptExhausted);
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].dosPath, c.item == 1 ? "C:\\QZ\\QZB.EXE" : "C:\\QZ\\QZSCAN.EXE");
  EXPECT_EQ(tm.children[0].commandTail, c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubmenuEntries,
    ::testing::Values(EntryCase{"validateAll", 1, 'v', false, false, " C:\\"},
                      EntryCase{"validateDos", 1, 'V', true, false, " - C:\\DOS"},
                      EntryCase{"secureAll", 1, 's', false, true, " C:\\/S"},
                      EntryCase{"secureDos", 1, 'S', true, true, " - C:\\DOS/S"},
                      EntryCase{"restore", 1, 'r', true, true, " - C:\\DOS/R"},
                      EntryCase{"delete", 1, 'd', true, true, " - C:\\DOS/D"},
                      EntryCase{"remove", 1, 'm', false, true, " C:\\/V"},
                      EntryCase{"scan", 4, 's', false, false, " C:\\"},
                      EntryCase{"scanRemove", 4, 'r', true, true, " - C:\\DOS/R"},
                      EntryCase{"scanDelete", 4, 'd', true, true, " - C:\\DOS/D"},
                      EntryCase{"method1", 4, '1', true, true, " - C:\\DOS/M1"},
                      EntryCase{"method2", 4, '2', true, true, " - C:\\DOS/M2"},
                      EntryCase{"method3", 4, '3', true, false, " - C:\\DOS/M3"}),
    [](const auto& p) { return std::string(p.param.name); });

// N answers the confirmation where one is asked, and the resume prompt where none is.
TEST_P(SubmenuEntries, NoToTheQuestionRunsNothing) {
  const auto& c = GetParam();
  test::TestMachine tm;
  tm.writeFile("C:\\QZ\\QZB.EXE", "MZ");
  tm.writeFile("C:\\QZ\\QZSCAN.EXE", "MZ");
  test::bringUpShellState(tm);
  tm.shell().st.selectedItem = menuItemNumbered(c.item);
  // The "n" comes right after the letter, so it reaches either the confirmation or, for entries
  // that ask nothing, the resume prompt after the child has run.
  tm.keys(std::string(1, c.key)).keys("n");
  auto r = tm.run([&](Shell& sh) {
    if (c.item == 1)
      integritySubmenu(sh, StartAction::Wait);
    else
      scannerSubmenu(sh);
  });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(tm.children.size(), c.asks ? 0u : 1u);
}

TEST(Submenu, DecliningTheQuestionRunsNothingAndLeavesWithEsc) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZ\\QZB.EXE", "MZ");
  test::bringUpShellState(tm);
  // S (Secure) asks before running; the n declines it.
  tm.keys("sn");
  auto r = tm.run([](Shell& sh) { integritySubmenu(sh, StartAction::Wait); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_TRUE(tm.children.empty());
  // After the decline, lastKeyChar holds 27 (Esc) and the submenu's single window stays open.
  EXPECT_EQ(tm.shell().st.lastKeyChar, 27);
  EXPECT_EQ(tm.shell().tk.windowDepth, 1);
}

TEST(Submenu, LOrXOnlyMovesTheHighlightToLastReport) {
  test::TestMachine tm;
  test::bringUpShellState(tm);
  tm.keys("x");
  tm.run([](Shell& sh) { integritySubmenu(sh, StartAction::Wait); });
  EXPECT_EQ(tm.textAt(2, 24, 67),
            "View the last C:\\\\QZB.RPT file. Press X for the QZX report instead.");
  // Row 20 is the Last report entry; the X only moves the highlight there and runs nothing.
  EXPECT_EQ(tm.attrAt(5, 20), 0x70);  // Last report highlighted: black on light grey
  EXPECT_TRUE(tm.children.empty());
}

TEST(Submenu, LastReportAfterXOpensTheComparerReport) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZX.RPT", "compare result\r\n");
  test::bringUpShellState(tm);
  // X moves the highlight to Last report, and Enter then opens C:\QZX.RPT, whose text appears from
  // row 4.
  tm.keys("x").key(keys::kEnter);
  tm.run([](Shell& sh) { integritySubmenu(sh, StartAction::Wait); });
  EXPECT_NE(tm.rowText(4).find("compare result"), std::string::npos);
}

TEST(Submenu, AClickHighlightsAndASecondClickRuns) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZ\\QZB.EXE", "MZ");
  test::bringUpShellState(tm);
  tm.click(8, 17);  // Delete
  auto r = tm.run([](Shell& sh) { integritySubmenu(sh, StartAction::Wait); });
  // True: after the first click the submenu still waits for input, with nothing run.
  EXPECT_TRUE(r.scriptExhausted);
  EXPECT_EQ(tm.attrAt(10, 17), 0x70);  // highlighted (column 8 holds the mouse cursor)
  EXPECT_TRUE(tm.children.empty());
  // The second run starts afresh, so once more the first click only highlights Delete and the
  // second one runs it; y confirms and Enter answers the resume prompt.
  tm.click(8, 17).click(8, 17).keys("y").key(keys::kEnter);
  tm.run([](Shell& sh) { integritySubmenu(sh, StartAction::Wait); });
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].commandTail, " /D");  // no directory chosen yet
}

TEST(Submenu, CtrlLetterForTheSameOrAMissingDriveDoesNothing) {
  test::TestMachine tm;
  test::bringUpShellState(tm);
  // Ctrl+C names the drive already in use and Ctrl+Q a drive the machine lacks; neither changes
  // driveLetter, and the submenu keeps waiting.
  tm.key(test::ctrlKey('C')).key(test::ctrlKey('Q'));
  auto r = tm.run([](Shell& sh) { integritySubmenu(sh, StartAction::Wait); });
  EXPECT_TRUE(r.scriptExhausted);
  EXPECT_EQ(tm.shell().st.driveLetter, 'C');
  EXPECT_EQ(tm.shell().tk.windowDepth, 1);
}

TEST(Submenu, CtrlLetterForAnotherDriveSelectsItAndComesBackWithEntryOne) {
  test::TestMachine tm;
  tm.addDrive('D');
  tm.makeDir("D:\\WORK");
  test::bringUpShellState(tm);
  auto& st = tm.shell().st;
  st.subdirSwitch = " -";
  st.toolStartPath = "C:\\DOS";
  // The two Downs move the highlight off Validate before the drive change, so the later check on
  // row 14 shows that the highlight was reset to the first entry.
  tm.key(keys::kDown).key(keys::kDown).key(test::ctrlKey('D'));
  auto r = tm.run([](Shell& sh) { integritySubmenu(sh, StartAction::Wait); });
  EXPECT_TRUE(r.scriptExhausted);  // the selection took no key
  EXPECT_EQ(st.driveLetter, 'D');
  // The browser's (ALL) entry gives the drive root with an empty subdirSwitch, replacing the
  // C:\DOS choice made above.
  EXPECT_EQ(st.toolStartPath.str(), "D:\\");  // the browser's (ALL) entry
  EXPECT_EQ(st.subdirSwitch.str(), "");
  EXPECT_EQ(tm.shell().tk.windowDepth, 2);  // browser and box
  EXPECT_NE(tm.screenText().find("D:\\ (ALL)"), std::string::npos);
  EXPECT_EQ(tm.attrAt(5, 14), 0x70);  // Validate highlighted again
  // Row 16 has the plain attribute again, so the earlier Downs no longer count.
  EXPECT_EQ(tm.attrAt(5, 16), 0x40);
  EXPECT_EQ(tm.textAt(2, 24, 55), "Validate programs by comparing to the stored signature.");
}

// The letter, two clicks and the Go! button on ReName all open the name dialog and then
// hand over to the main menu with start action 7; none runs the checker.
TEST(Submenu, EveryWayOfRunningReNameOpensTheNameDialog) {
  const std::vector<std::function<void(test::TestMachine&)>> ways = {
      [](test::TestMachine& tm) { tm.keys("n"); },
      [](test::TestMachine& tm) { tm.click(7, 18).click(7, 18); },
      [](test::TestMachine& tm) {
        // Four Downs from Validate on row 14 reach ReName on row 18, the row the clicks above use;
        // Alt+G then presses Go!.
        for (int i = 0; i < 4; ++i) tm.key(keys::kDown);
        tm.key(keys::kAltG);
      },
  };
  for (std::size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(i);
    test::TestMachine tm;
    tm.writeFile("C:\\QZ\\QZB.EXE", "MZ");
    test::bringUpShellState(tm);
    ways[i](tm);
    tm.keys("sigs.kwd").key(keys::kEnter);
    auto r = tm.run([](Shell& sh) { integritySubmenu(sh, StartAction::Wait); });
    ASSERT_TRUE(r.enteredMainMenu.has_value());
    // Seven is the start action with which the main menu is entered after the name is accepted;
    // windowDepth 0 shows every window was closed first.
    EXPECT_EQ(*r.enteredMainMenu, 7);
    EXPECT_EQ(tm.shell().st.sigFileName.str(), "SIGS.KWD");
    EXPECT_TRUE(tm.children.empty());
    EXPECT_EQ(tm.shell().tk.windowDepth, 0);
  }
}

// One screen adapter and one submenu item; Mda takes the monochrome branch of the expected
// attributes.
struct ColourCase {
  const char* name;
  platform::Adapter video;
  std::int16_t item;
};

class SubmenuColours : public ::testing::TestWithParam<ColourCase> {};

// Entry text in the cursor's foreground on the menu's background, the highlight on the
// cursor's background, hotkey letters in the menu's foreground; in mode 7 the entries are
// 7 on 0 and the highlight 0 on 7.
TEST_P(SubmenuColours, EntriesHighlightAndHotkeys) {
  const auto& c = GetParam();
  test::TestMachine tm;
  tm.config.video = c.video;
  test::bringUpShellState(tm);
  auto& st = tm.shell().st;
  st.selectedItem = menuItemNumbered(c.item);
  tm.key(keys::kDown);  // entry 2 highlighted
  tm.run([&](Shell& sh) {
    if (c.item == 1)
      integritySubmenu(sh, StartAction::Wait);
    else
      scannerSubmenu(sh);
  });
  const bool mono = c.video == platform::Adapter::Mda;
  const ColourPair menu =
      c.item == 1 ? st.elementColours.integrityMenu : st.elementColours.scanMenu;
  const ColourPair cursor = st.elementColours.submenuCursor;
  // An attribute is foreground plus 16 times background; with cursor.fg 15 and menu.bg 1 an
  // entry's plain cell is 15 + 16 = 31 (0x1F).
  const int plain = mono ? 0x07 : cursor.fg + 16 * menu.bg;
  const int lit = mono ? 0x70 : cursor.fg + 16 * cursor.bg;
  const int plainBg = mono ? 0 : menu.bg;
  const int litBg = mono ? 7 : cursor.bg;
  // The integrity box's entries start at column 5, the scanner box's at column 23; the hotkey
  // letter sits one column to the right.
  const int left = c.item == 1 ? 5 : 23;
  EXPECT_EQ(tm.attrAt(left, 14), plain);
  EXPECT_EQ(tm.attrAt(left, 15), lit);
  EXPECT_EQ(tm.attrAt(left + 11, 20), plain);
  // The hotkey letter keeps the menu's foreground on whichever background its row has, plain on
  // row 14 and highlighted on row 15.
  EXPECT_EQ(tm.attrAt(left + 1, 14), menu.fg + 16 * plainBg);  // V or S
  EXPECT_EQ(tm.attrAt(left + 1, 15), menu.fg + 16 * litBg);    // S or R
  EXPECT_EQ(tm.attrAt(left + 2, 15), lit);
  if (c.item == 1) {
    // The N of ReName sits at column 8, two columns into the entry, so its hotkey is not the first
    // letter.
    EXPECT_EQ(tm.charAt(8, 18), 'N');
    EXPECT_EQ(tm.attrAt(8, 18), menu.fg + 16 * plainBg);
    EXPECT_EQ(tm.attrAt(6, 18), plain);
  } else {
    EXPECT_EQ(tm.charAt(31, 17), '1');
    EXPECT_EQ(tm.attrAt(31, 17), menu.fg + 16 * plainBg);
    EXPECT_EQ(tm.attrAt(24, 17), plain);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SubmenuColours,
                         ::testing::Values(ColourCase{"integrityColour", platform::Adapter::Vga, 1},
                                           ColourCase{"scannerColour", platform::Adapter::Vga, 4},
                                           ColourCase{"integrityMono", platform::Adapter::Mda, 1},
                                           ColourCase{"scannerMono", platform::Adapter::Mda, 4}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Submenu, AltHRunsTheComparerAndComesBackToTheItem) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZ\\QZX.EXE", "MZ");
  test::bringUpShellState(tm);
  tm.shell().st.selectedItem = menuItemNumbered(4);
  // Alt+H runs QZX.EXE from the scanner's submenu; the Enter answers the resume prompt.
  tm.key(keys::kAltH).key(keys::kEnter);
  auto r = tm.run([](Shell& sh) { scannerSubmenu(sh); });
  EXPECT_TRUE(r.scriptExhausted);
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].dosPath, "C:\\QZ\\QZX.EXE");
  // After the comparer, the shell is back on item 4, the scanner.
  EXPECT_EQ(itemNumber(tm.shell().st.selectedItem), 4);
}

// Sees the screen while a timed notice is up.
class WatchedMachine : public test::TestMachine {
 public:
  // The last row 9 seen with Glazeon in it; delay is where a timed notice stays up, so it is
  // captured before the delay passes.
  std::string row9;
  void delay(std::uint32_t ms) override {
    if (rowText(9).find("Glazeon") != std::string::npos) row9 = rowText(9);
    TestMachine::delay(ms);
  }
};

TEST(Submenu, CtrlF9TogglesGlazeonAndShowsItsState) {
  WatchedMachine tm;
  test::bringUpShellState(tm);
  tm.shell().st.selectedItem = menuItemNumbered(4);
  tm.shell().st.glazeonMode = false;
  tm.key(keys::kCtrlF9);
  tm.run([](Shell& sh) { scannerSubmenu(sh); });
  EXPECT_TRUE(tm.shell().st.glazeonMode);
  EXPECT_NE(tm.row9.find("Glazeon ON"), std::string::npos);
  // A second press on the same machine toggles the mode back and shows the OFF notice.
  tm.key(keys::kCtrlF9);
  tm.run([](Shell& sh) { scannerSubmenu(sh); });
  EXPECT_FALSE(tm.shell().st.glazeonMode);
  EXPECT_NE(tm.row9.find("Glazeon OFF"), std::string::npos);
}

TEST(Submenu, HomeGoesBackToTheMainMenu) {
  test::TestMachine tm;
  test::bringUpShellState(tm);
  tm.key(keys::kHome);
  auto r = tm.run([](Shell& sh) { integritySubmenu(sh, StartAction::Wait); });
  ASSERT_TRUE(r.enteredMainMenu.has_value());
  // Home enters the main menu with start action 0 after closing every window.
  EXPECT_EQ(*r.enteredMainMenu, 0);
  EXPECT_EQ(tm.shell().tk.windowDepth, 0);
}

}  // namespace
}  // namespace qz
