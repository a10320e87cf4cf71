/*
 * Tests the directory browser. Each case queues a script of keys and clicks on the TestMachine,
 * runs browseDirectories, and checks how it ended: a record accepted (dirSelected, dirTop,
 * toolStartPath, subdirSwitch), a return to the main menu, or a return without a choice. Lists
 * come either from a drive search or are built record by record through addDirEntry followed by
 * finishTree. Further tests pin the window drawing, the scroll bar, name shortening, first-letter
 * search, drive changes and immediate acceptance.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "select/browser.hpp"
#include "select/dir_search.hpp"
#include "select_fixture.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz::test {
namespace {

using TM = TestMachine;

// Drive D with A01..A10, B01..B10 and C01..C10: records 2-11, 12-21 and 22-31.
Shell& upWithThirtyDirectories(TestMachine& tm) {
  tm.addDrive('D');
  for (char initial : {'A', 'B', 'C'}) {
    for (int i = 1; i <= 10; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "%c%02d", initial, i);
      tm.makeDir(std::string("D:\\") + name);
    }
  }
  Shell& sh = bringUpSelect(tm);
  searchDrive(sh, 'D');
  // Every case starts with the root selected.
  sh.st.dirSelected = 1;
  return sh;
}

std::string pathOfRecord(int k) {
  if (k == 1) return "D:\\";
  char name[8];
  // This inverts the record numbering. Record k of 2 or more gets letter 'A' + (k-2)/10 and number
  // (k-2)%10 + 1, so record 15 gives 13/10 = 1 for B and 13%10 + 1 = 4, which is B04.
  std::snprintf(name, sizeof name, "%c%02d", 'A' + (k - 2) / 10, (k - 2) % 10 + 1);
  return std::string("D:\\") + name;
}

// Builds a list without folders: the root and then (path, level) pairs as the walk adds them.
void buildList(Shell& sh, std::initializer_list<std::pair<const char*, int>> records) {
  // The old list is freed first, so earlier records never leak into a new case.
  freeDirList(sh);
  sh.st.walkLevel = 1;
  sh.st.walkDir = "C:\\";
  addDirEntry(sh);
  // Records are 1-based; the root record gets " (ALL)" added after it is stored.
  sh.st.dirList[1]->path += " (ALL)";
  for (const auto& [path, level] : records) {
    sh.st.walkDir = path;
    sh.st.walkLevel = static_cast<std::uint8_t>(level);
    addDirEntry(sh);
  }
  // The tree is finished only after every record has been added.
  finishTree(sh);
}

void buildFlatList(Shell& sh, int count) {
  // buildList already ends with finishTree, so the records added below need a second finishTree.
  buildList(sh, {});
  for (int k = 2; k <= count; ++k) {
    sh.st.walkDir = "C:\\D" + std::to_string(k);
    sh.st.walkLevel = 1;
    addDirEntry(sh);
  }
  finishTree(sh);
}

enum class Ending { Accepted, MainMenu, Returned };

struct BrowseCase {
  const char* name;
  std::function<void(TM&)> script;
  Ending ending;
  // A window holding 14 records, rows 6 to 19, explains the top values used in the tables.
  int selected;  // Accepted: the record chosen
  int top;       // Accepted: the first record shown
  int item;      // selectedItem afterwards
};

void runBrowseCases(const std::vector<BrowseCase>& cases) {
  for (const BrowseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    Shell& sh = upWithThirtyDirectories(tm);
    // The browser is entered from menu item 1. Left, Right and the Alt keys move this item, and
    // item checks it afterwards.
    sh.st.selectedItem = menuItemNumbered(1);
    // This marker lets a Returned case prove that no path was chosen.
    sh.st.toolStartPath = "unchanged";
    c.script(tm);
    const RunResult r = tm.run([](Shell& s) { browseDirectories(s, StartAction::Wait); });
    // The browser must finish on the scripted input without asking for more.
    EXPECT_FALSE(r.scriptExhausted);
    EXPECT_FALSE(r.halted);
    EXPECT_EQ(itemNumber(sh.st.selectedItem), c.item);
    switch (c.ending) {
      case Ending::Accepted:
        EXPECT_FALSE(r.enteredMainMenu.has_value());
        EXPECT_EQ(sh.st.dirSelected, c.selected);
        EXPECT_EQ(sh.st.dirTop, c.top);
        EXPECT_EQ(sh.st.toolStartPath.str(), pathOfRecord(c.selected));
        // A subdirectory adds " -", while the root adds nothing.
        EXPECT_EQ(sh.st.subdirSwitch.str(), c.selected == 1 ? "" : " -");
        EXPECT_EQ(sh.tk.windowDepth, 1);  // the window stays for the submenu
        break;
      case Ending::MainMenu:
        // Leaving for the main menu resets the path to "\" and closes the window.
        EXPECT_EQ(r.enteredMainMenu, std::optional<std::uint8_t>(0));
        EXPECT_EQ(sh.st.toolStartPath.str(), "\\");
        EXPECT_EQ(sh.st.subdirSwitch.str(), "");
        EXPECT_EQ(sh.tk.windowDepth, 0);
        break;
      case Ending::Returned:
        EXPECT_FALSE(r.enteredMainMenu.has_value());
        EXPECT_EQ(sh.st.toolStartPath.str(), "unchanged");
        EXPECT_EQ(sh.tk.windowDepth, 0);
        break;
    }
  }
}

TM& repeat(TM& t, KeyWord k, int n) {
  // Returns the machine so that calls can be chained.
  for (int i = 0; i < n; ++i) t.key(k);
  return t;
}

TEST(BrowserTable, Keys) {
  using keys::kEnter;
  // Worked numbers: 14 Downs from record 1 reach record 15 and scroll the top to 2. End selects 31
  // with top 31 - 14 + 1 = 18. PgUp from there moves to 17 with top 17. "b" jumps to B01, which is
  // record 12, and a second "b" moves to 13.
  runBrowseCases({
      {"Enter on the root", [](TM& t) { t.key(kEnter); }, Ending::Accepted, 1, 1, 1},
      {"Down twice", [](TM& t) { repeat(t, keys::kDown, 2).key(kEnter); }, Ending::Accepted, 3, 1,
       1},
      {"Up at the top", [](TM& t) { t.key(keys::kUp).key(kEnter); }, Ending::Accepted, 1, 1, 1},
      {"Down past the window", [](TM& t) { repeat(t, keys::kDown, 14).key(kEnter); },
       Ending::Accepted, 15, 2, 1},
      {"Down, then Up to the top row",
       [](TM& t) { repeat(t, keys::kDown, 14).key(keys::kUp).key(keys::kUp).key(kEnter); },
       Ending::Accepted, 13, 2, 1},
      {"Home after scrolling",
       [](TM& t) { repeat(t, keys::kDown, 14).key(keys::kHome).key(kEnter); }, Ending::Accepted, 1,
       1, 1},
      {"End", [](TM& t) { t.key(keys::kEnd).key(kEnter); }, Ending::Accepted, 31, 18, 1},
      {"Down at the end", [](TM& t) { t.key(keys::kEnd).key(keys::kDown).key(kEnter); },
       Ending::Accepted, 31, 18, 1},
      {"PgDn", [](TM& t) { t.key(keys::kPgDn).key(kEnter); }, Ending::Accepted, 15, 2, 1},
      {"PgDn stops at the end", [](TM& t) { repeat(t, keys::kPgDn, 3).key(kEnter); },
       Ending::Accepted, 31, 18, 1},
      {"PgUp from the end", [](TM& t) { t.key(keys::kEnd).key(keys::kPgUp).key(kEnter); },
       Ending::Accepted, 17, 17, 1},
      {"PgUp stops at the top", [](TM& t) { t.key(keys::kDown).key(keys::kPgUp).key(kEnter); },
       Ending::Accepted, 1, 1, 1},
      {"Letter", [](TM& t) { t.keys("b").key(kEnter); }, Ending::Accepted, 12, 1, 1},
      {"Letter again", [](TM& t) { t.keys("bb").key(kEnter); }, Ending::Accepted, 13, 1, 1},
      {"Backslash", [](TM& t) { t.key(keys::kEnd).keys("\\").key(kEnter); }, Ending::Accepted, 1, 1,
       1},
      {"Letter without a match", [](TM& t) { t.key(keys::kDown).keys("x").key(kEnter); },
       Ending::Accepted, 2, 1, 1},
      {"Ctrl+D is the drive shown", [](TM& t) { t.key(ctrlKey('d')).key(kEnter); },
       Ending::Accepted, 1, 1, 1},
      {"Ctrl+Z is beyond the last drive", [](TM& t) { t.key(ctrlKey('z')).key(kEnter); },
       Ending::Accepted, 1, 1, 1},
      {"Alt+L", [](TM& t) { t.key(keys::kAltL).key(kEnter); }, Ending::Accepted, 1, 1, 1},
      {"Esc", [](TM& t) { t.key(keys::kEsc); }, Ending::MainMenu, 0, 0, 1},
      {"Right on item 1", [](TM& t) { t.key(keys::kRight); }, Ending::MainMenu, 0, 0, 2},
      {"Left on item 1", [](TM& t) { t.key(keys::kLeft).key(kEnter); }, Ending::Accepted, 1, 1, 1},
      {"Alt+I", [](TM& t) { t.key(keys::kAltI); }, Ending::MainMenu, 0, 0, 1},
      {"Alt+V", [](TM& t) { t.key(keys::kAltV); }, Ending::MainMenu, 0, 0, 4},
      {"Alt+H", [](TM& t) { t.key(keys::kAltH); }, Ending::Returned, 0, 0, 2},
      {"Alt+R", [](TM& t) { t.key(keys::kAltR); }, Ending::Returned, 0, 0, 3},
  });
}

TEST(BrowserTable, MouseRows) {
  using keys::kEnter;
  // The window of this list: interior columns 8 to 28, the scroll bar in column 28.
  runBrowseCases({
      {"Click selects", [](TM& t) { t.click(12, 8).key(kEnter); }, Ending::Accepted, 3, 1, 1},
      {"Second click accepts", [](TM& t) { t.click(12, 8).click(12, 8); }, Ending::Accepted, 3, 1,
       1},
      {"Column 24 still accepts", [](TM& t) { t.click(24, 8).click(24, 8); }, Ending::Accepted, 3,
       1, 1},
      {"Left of the scroll bar only selects",
       [](TM& t) { t.click(12, 8).click(25, 8).click(27, 8).key(keys::kDown).key(kEnter); },
       Ending::Accepted, 4, 1, 1},
      {"Top frame, left: Home", [](TM& t) { t.key(keys::kEnd).click(17, 5).key(kEnter); },
       Ending::Accepted, 1, 1, 1},
      {"Top frame, right: PgUp", [](TM& t) { t.key(keys::kEnd).click(19, 5).key(kEnter); },
       Ending::Accepted, 17, 17, 1},
      {"Top frame, middle: one up",
       [](TM& t) { t.key(keys::kEnd).key(keys::kPgUp).click(18, 5).key(kEnter); }, Ending::Accepted,
       16, 16, 1},
      {"Bottom frame, left: End", [](TM& t) { t.click(10, 20).key(kEnter); }, Ending::Accepted, 31,
       18, 1},
      {"Bottom frame, right: PgDn", [](TM& t) { t.click(27, 20).key(kEnter); }, Ending::Accepted,
       15, 2, 1},
      {"Bottom frame, middle: one down", [](TM& t) { t.click(18, 20).key(kEnter); },
       Ending::Accepted, 15, 2, 1},
      {"Scroll bar, top arrow", [](TM& t) { t.key(keys::kEnd).click(28, 6).key(kEnter); },
       Ending::Accepted, 1, 1, 1},
      {"Scroll bar, row 20", [](TM& t) { t.click(28, 20).key(kEnter); }, Ending::Accepted, 31, 18,
       1},
      {"Scroll bar, track", [](TM& t) { t.click(28, 12).key(kEnter); }, Ending::Accepted, 14, 1, 1},
      {"Scroll bar, row 7", [](TM& t) { t.key(keys::kEnd).click(28, 7).key(kEnter); },
       Ending::Accepted, 2, 2, 1},
      {"Right of the window", [](TM& t) { t.click(50, 12).key(kEnter); }, Ending::Accepted, 1, 1,
       1},
      {"Columns 61 to 78", [](TM& t) { t.click(61, 12); }, Ending::MainMenu, 0, 0, 1},
      {"Column 79", [](TM& t) { t.click(79, 12).key(kEnter); }, Ending::Accepted, 1, 1, 1},
      {"Right button", [](TM& t) { t.click(12, 8, 2); }, Ending::MainMenu, 0, 0, 1},
      {"Menu bar", [](TM& t) { t.click(45, 2); }, Ending::Returned, 0, 0, 3},
  });
}

class BrowserTest : public SelectTest {};

TEST_F(BrowserTest, DisplayNames) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Names longer than 12 characters are cut to 12. The root record is kept whole, even though it
  // has text after its backslash.
  for (const Case& c :
       {Case{"C:\\ (ALL)", "C:\\ (ALL)"}, Case{"C:\\TOOLS\\BIN", "BIN"},
        Case{"C:\\LONGNAME.EXT", "LONGNAME.EXT"}, Case{"C:\\ABCDEFGHIJKLMN", "ABCDEFGHIJKL"},
        Case{"Too many Dir ...", "Too many Dir"}, Case{"", ""}}) {
    EXPECT_EQ(displayName(c.path), c.name) << c.path;
  }
}

TEST_F(BrowserTest, WindowRowsHighlightAndScrollBarAfterScrolling) {
  Shell& sh = upWithThirtyDirectories(tm);
  repeat(tm, keys::kDown, 14).key(keys::kEnter);
  tm.run([](Shell& s) { browseDirectories(s, StartAction::Wait); });
  const auto& text = sh.st.elementColours.treeText;
  const auto& cursor = sh.st.elementColours.treeCursor;
  const auto& frame = sh.st.elementColours.browserWindow;

  // With thirty three-character names, the window ends at column 28.
  EXPECT_EQ(sh.st.browserRight, 28);
  std::string topLine = "┌";
  for (int i = 0; i < 21; ++i) topLine += "─";
  // The top frame starts at column 7 on row 5: a corner, 21 dashes and a corner.
  EXPECT_EQ(tm.textAt(7, 5, 23), topLine + "┐");
  EXPECT_EQ(tm.attrAt(7, 5), frame.fg + 16 * frame.bg);
  EXPECT_EQ(tm.textAt(9, 6, 5), "├─A01");   // record 2 heads the window
  EXPECT_EQ(tm.textAt(9, 19, 5), "├─B04");  // record 15, highlighted
  EXPECT_EQ(tm.attrAt(10, 19), text.fg + 16 * text.bg);
  // The highlight covers only the name columns, 11 to 13; the tree line in column 10 keeps the
  // text colours.
  for (int col = 11; col <= 13; ++col) EXPECT_EQ(tm.attrAt(col, 19), cursor.fg + 16 * cursor.bg);
  EXPECT_EQ(tm.attrAt(11, 18), text.fg + 16 * text.bg);
  EXPECT_EQ(tm.charAt(28, 6), 0x18);
  EXPECT_EQ(tm.charAt(28, 19), 0x19);
  // Here 14 * 12 = 168 and 168 div 31 = 5, so the marker lands on row 12.
  EXPECT_EQ(tm.charAt(28, 12), 0x04);  // (15 - 1) * 12 div 31 + 7
  // The marker is drawn on the black role, not on the text background.
  EXPECT_EQ(tm.attrAt(28, 12), text.fg + 16 * sh.tk.roles.black);
  EXPECT_EQ(tm.charAt(28, 11), 0xB2);
  const std::string prompt = "Select directory to start from. Use arrows, character keys or mouse.";
  EXPECT_EQ(tm.textAt(2, 24, static_cast<int>(prompt.size()) + 1), prompt + " ");
}

TEST_F(BrowserTest, ScrollBarMarkerAndArrows) {
  Shell& sh = up();
  struct Case {
    int count, selected;
    std::uint8_t top, bottom, marker;
    int markerRow;
  };
  // Up to 13 records the marker is 0x12 on row 18. From 14 records on it is 0x04 at (selected - 1)
  // * 12 div count + 7; for example 31 with 16 selected gives 180 div 31 = 5, which is row 12.
  for (const Case& c : {Case{1, 1, 0x19, 0x18, 0x12, 18}, Case{13, 1, 0x19, 0x19, 0x12, 18},
                        Case{13, 13, 0x18, 0x18, 0x12, 18}, Case{14, 1, 0x19, 0x19, 0x04, 7},
                        Case{14, 14, 0x18, 0x18, 0x04, 18}, Case{31, 16, 0x18, 0x19, 0x04, 12}}) {
    SCOPED_TRACE(c.count * 1000 + c.selected);
    buildFlatList(sh, c.count);
    sh.st.browserRight = 28;
    sh.st.dirSelected = static_cast<std::int16_t>(c.selected);
    sh.st.dirTop = 1;
    sh.st.dirBottom = 0;
    drawDirList(sh);
    EXPECT_EQ(tm.charAt(28, 6), c.top);
    EXPECT_EQ(tm.charAt(28, 19), c.bottom);
    for (int row = 7; row <= 18; ++row) {
      EXPECT_EQ(tm.charAt(28, row), row == c.markerRow ? c.marker : 0xB2) << row;
    }
  }
}

TEST_F(BrowserTest, RootAloneIsOneHighlightedLine) {
  Shell& sh = up();
  buildList(sh, {});
  sh.st.browserRight = 28;
  drawDirList(sh);
  const auto& cursor = sh.st.elementColours.treeCursor;
  // The highlight covers the 9 characters of the root name, columns 9 to 17, and no more.
  EXPECT_EQ(tm.textAt(9, 6, 12), "C:\\ (ALL)   ");
  EXPECT_EQ(tm.attrAt(9, 6), cursor.fg + 16 * cursor.bg);
  EXPECT_EQ(tm.attrAt(17, 6), cursor.fg + 16 * cursor.bg);
  EXPECT_NE(tm.attrAt(18, 6), cursor.fg + 16 * cursor.bg);
  EXPECT_EQ(tm.textAt(8, 7, 20), std::string(20, ' '));
}

TEST_F(BrowserTest, FirstCharacterCyclesThroughItsDirectories) {
  Shell& sh = up();
  buildList(sh, {{"C:\\ALPHA", 1}, {"C:\\BETA", 1}, {"C:\\BETA\\ATLAS", 2}, {"C:\\CORE", 1}});
  sh.st.dirSelected = 1;
  // From record 1: "a" finds ALPHA (2), then ATLAS (4) by its own name, then wraps back to 2. "b"
  // finds BETA (3). "C" finds CORE (5), so case is ignored. "c" stays on 5, the only match. The
  // backslash returns to the root (1).
  const std::string steps = "aaabCcc\\";
  const int expected[] = {2, 4, 2, 3, 5, 5, 5, 1};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    findByFirstChar(sh, steps[i]);
    EXPECT_EQ(sh.st.dirSelected, expected[i]) << "step " << i;
  }
  // A match plays no tone.
  EXPECT_EQ(tm.toneCount(800), 0);

  sh.st.soundOn = false;
  sh.st.dirSelected = 3;
  // With no match the selection stays, and an 800 Hz tone plays for 50 ms even with sounds off.
  findByFirstChar(sh, 'x');
  EXPECT_EQ(sh.st.dirSelected, 3);
  EXPECT_EQ(tm.toneCount(800), 1);  // played with sounds off
  const auto tones = tm.tones();
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[tones.size() - 2].hz, 800u);
  EXPECT_EQ(tones.back().hz, 0u);
  EXPECT_EQ(tones.back().atMs - tones[tones.size() - 2].atMs, 50u);
}

TEST_F(BrowserTest, WindowFitsTheWidestRecordAndIsReopenedForAnotherWidth) {
  Shell& sh = up();
  buildList(sh,
            {{"C:\\A", 1}, {"C:\\A\\B", 2}, {"C:\\A\\B\\C", 3}, {"C:\\A\\B\\C\\ABCDEFGHIJKL", 4}});
  tm.key(keys::kEnter);
  tm.run([](Shell& s) { browseDirectories(s, StartAction::Wait); });
  EXPECT_EQ(sh.st.browserRight, 30);  // 8 tree columns + 12 name characters + 2, from column 8
  EXPECT_EQ(sh.tk.windowDepth, 1);
  // The top-right corner sits one column past browserRight.
  EXPECT_EQ(tm.charAt(31, 5), 0xBF);

  // A narrower list has to close the wider window and open a new one, so the depth stays 1.
  buildList(sh, {{"C:\\A", 1}});
  tm.key(keys::kEnter);
  tm.run([](Shell& s) { browseDirectories(s, StartAction::Wait); });
  EXPECT_EQ(sh.st.browserRight, 28);
  EXPECT_EQ(sh.tk.windowDepth, 1);
  EXPECT_EQ(tm.charAt(29, 5), 0xBF);
  EXPECT_NE(tm.charAt(31, 5), 0xBF);  // the wider window is gone
}

TEST_F(BrowserTest, EscFromASubmenuPassesBackThroughTheBrowser) {
  Shell& sh = upWithThirtyDirectories(tm);
  tm.key(keys::kDown).key(keys::kEnter);
  tm.run([](Shell& s) { browseDirectories(s, StartAction::Wait); });
  ASSERT_EQ(sh.tk.windowDepth, 1);
  // An Esc left from a submenu makes the browser return without reading a key and without changing
  // the chosen path.
  sh.st.lastKeyChar = 27;
  const RunResult r = tm.run([](Shell& s) { browseDirectories(s, StartAction::Wait); });
  EXPECT_FALSE(r.scriptExhausted);  // nothing was read
  EXPECT_EQ(sh.st.toolStartPath.str(), "D:\\A01");
}

TEST_F(BrowserTest, AutoAcceptTakesTheSelectionAtOnce) {
  Shell& sh = upWithThirtyDirectories(tm);
  // Record 5 is A04, since (5-2)/10 = 0 gives A and 3%10 + 1 = 4.
  sh.st.dirSelected = 5;
  const RunResult r = tm.run([](Shell& s) { browseDirectories(s, StartAction::AcceptAtOnce); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(sh.st.toolStartPath.str(), "D:\\A04");
  EXPECT_EQ(sh.st.subdirSwitch.str(), " -");
}

TEST_F(BrowserTest, BackspaceAndDriveBarClicksChangeTheDrive) {
  tm.addDrive('D');
  tm.addDrive('H');
  tm.makeDir("H:\\HOME");
  tm.makeDir("D:\\DATA");
  Shell& sh = up();
  searchDrive(sh, 'C');
  // With drives C, D and H, Backspace from C switches to H, and Down then picks H:\HOME.
  tm.keys("\b").key(keys::kDown).key(keys::kEnter);
  tm.run([](Shell& s) { browseDirectories(s, StartAction::Wait); });
  EXPECT_EQ(sh.st.driveLetter, 'H');
  EXPECT_EQ(sh.st.toolStartPath.str(), "H:\\HOME");

  // A click on the drive bar at column 13 of row 3 switches to D.
  tm.click(13, 3).key(keys::kDown).key(keys::kEnter);
  tm.run([](Shell& s) { browseDirectories(s, StartAction::Wait); });
  EXPECT_EQ(sh.st.driveLetter, 'D');
  EXPECT_EQ(sh.st.toolStartPath.str(), "D:\\DATA");
  EXPECT_EQ(sh.tk.windowDepth, 1);
}

TEST_F(BrowserTest, EmptyListAcceptsTheWholeDrive) {
  Shell& sh = up();
  sh.st.searchRoot = "C:\\";
  // With no records, Enter accepts the search root itself, with no subdirectory switch.
  freeDirList(sh);
  tm.key(keys::kEnter);
  const RunResult r = tm.run([](Shell& s) { browseDirectories(s, StartAction::Wait); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(sh.st.toolStartPath.str(), "C:\\");
  EXPECT_EQ(sh.st.subdirSwitch.str(), "");
}

}  // namespace
}  // namespace qz::test
