// The main screen: its drawing, the menu bar, the prompt line and the opening wait.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "chrome/logo.hpp"
#include "chrome/main_screen.hpp"
#include "golden.hpp"
#include "menu_fixture.hpp"
#include "panel/memory_scan.hpp"
#include "platform/cp437.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

// A believable drive C: the panel reads AUTOEXEC.BAT for the integrity checker's line.
void prepareDriveC(TestMachine& tm) {
  // The second line holds both QZB and DAILY, which the frequency tests show the panel reads as
  // "Daily."; the colour and monochrome goldens are taken with this file in place.
  tm.writeFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nC:\\QZ\\QZB.EXE C:\\ DAILY\r\n");
}

TEST(MainScreen, AfterStartUpInColourMatchesGolden) {
  TestMachine tm;
  prepareDriveC(tm);
  tm.args = {"/0"};
  auto r = tm.runShell();
  // scriptExhausted is set when the program asks for input after the script has run out, which
  // here means start-up got all the way to a wait for a key.
  ASSERT_TRUE(r.scriptExhausted);
  expectGoldenScreen(tm, "main_screen_colour");
}

TEST(MainScreen, AfterStartUpInMonochromeMatchesGolden) {
  TestMachine tm;
  tm.config.video = platform::Adapter::Mda;
  prepareDriveC(tm);
  tm.args = {"/0"};
  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  expectGoldenScreen(tm, "main_screen_mono");
}

TEST(MainScreen, FixedRowsHoldTheirTextsAndColours) {
  TestMachine tm;
  tm.args = {"/0"};
  Shell& sh = bringUpShell(tm);
  drawMainScreen(sh);
  EXPECT_EQ(tm.rowText(1),
            "    Tarvolanth - Anti Viral Expert System and Disk Recovery - version 6.02B     ");
  // attrAt and charAt take column then row, both counted from 1; rowText takes a row and returns
  // its 80 cells as text.
  EXPECT_EQ(tm.attrAt(1, 1), 0x4F);
  EXPECT_EQ(tm.rowText(2),
            "  Integrity Test   │ Twin-Scrutinizer  │     Morvelan      │    Virus Scanner  │");
  // Rows 4 and 23 are each 80 copies of one byte, bounding the background pattern that fills rows
  // 5 to 22.
  EXPECT_EQ(tm.rowBytes(4), std::string(80, '\xDC'));
  EXPECT_EQ(tm.rowBytes(23), std::string(80, '\xDC'));
  EXPECT_EQ(tm.attrAt(40, 4), 0x07);
  EXPECT_EQ(tm.attrAt(40, 23), 0x07);
  EXPECT_EQ(tm.textAt(1, 25, 80),
            "   F1 for HELP  │ F10,ALT+X/Q to QUIT │ ALT+S toggle SOUNDS │ Alt+O Off-line    ");
  EXPECT_EQ(tm.attrAt(1, 25), 0x4F);
  // Row 24 is the prompt line: empty after drawing but already in the prompt colour, whose
  // background nibble the prompt tests check as 1.
  EXPECT_EQ(tm.rowText(24), std::string(80, ' '));
  EXPECT_EQ(tm.attrAt(80, 24), 0x1F);
  // The background pattern and the emblem on it.
  EXPECT_EQ(tm.charAt(1, 5), 0xB1);
  EXPECT_EQ(tm.attrAt(1, 5), 0x0F);
  EXPECT_EQ(tm.charAt(1, 22), 0xB1);
  EXPECT_EQ(tm.textAt(14, 10, 10), "┌────────┐");
  EXPECT_EQ(tm.attrAt(14, 10), 0x7F);
}

TEST(MainScreen, LogoIsEightRowsOfBlockArtDrawnFromColumnSeven) {
  const std::set<unsigned char> allowed{' ', 0xDB, 0xDE, 0xDF, 0xB1};
  const auto& rows = menu::logoRows();
  ASSERT_EQ(rows.size(), 8u);
  for (const auto& row : rows) {
    // At most 69 wide: drawn from column 7, the longest row ends at column 75, inside the 80
    // columns.
    EXPECT_LE(row.size(), 69u);
    for (char c : row) EXPECT_TRUE(allowed.count(static_cast<unsigned char>(c))) << int(c);
  }
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  menu::drawLogo(sh, 14, 4);
  for (int r = 0; r < 8; ++r) {
    // With these arguments the art lands on rows 12 to 19; rowBytes is indexed from 0, so
    // substr(6) starts at column 7.
    EXPECT_EQ(tm.rowBytes(12 + r).substr(6, rows[r].size()), rows[r]);
    EXPECT_EQ(tm.attrAt(7, 12 + r), 0x4E);
  }
}

// The opening screen as it stands during the wait: splash background, logo, emblem. The
// emblem's tip reaches into the logo's rows without covering a letter.
TEST(MainScreen, OpeningScreenIsUpDuringTheWait) {
  for (auto adapter : {platform::Adapter::Vga, platform::Adapter::Mda}) {
    SCOPED_TRACE(adapter == platform::Adapter::Mda ? "mode 7" : "colour");
    WatchedMachine tm;
    tm.config.video = adapter;
    Shell& sh = bringUpShell(tm);
    std::vector<std::string> logoArea;
    std::uint8_t background = 0, logo = 0, emblem = 0;
    // onDelay runs before each delay; the first one at 1000 ms or later copies the logo rows and
    // three attributes, and the filled logoArea keeps later delays from copying again.
    tm.onDelay = [&] {
      if (logoArea.empty() && tm.elapsedMs() >= 1000) {
        for (int row = 12; row <= 19; ++row) logoArea.push_back(tm.rowBytes(row));
        background = tm.attrAt(40, 3);
        // Column 9 of row 13 lies in the logo and column 22 of row 7 in the emblem; column 40 of
        // row 3 is plain background.
        logo = tm.attrAt(9, 13);
        emblem = tm.attrAt(22, 7);
      }
    };
    drawMainScreen(sh);
    ASSERT_EQ(logoArea.size(), 8u);
    for (std::size_t r = 0; r < 8; ++r) {
      const std::string& art = menu::logoRows()[r];
      for (std::size_t i = 0; i < art.size(); ++i) {
        // A blank in the art may hold emblem or background, so only non-blank bytes are compared,
        // at the same column offset 6 as the logo test.
        if (art[i] == ' ') continue;
        EXPECT_EQ(logoArea[r][6 + i], art[i]) << "row " << r << " col " << i;
      }
    }
    const bool mono = adapter == platform::Adapter::Mda;
    EXPECT_EQ(background, mono ? 0x77 : 0x44);  // red shows light grey in mode 7
    EXPECT_EQ(logo, mono ? 0x7F : 0x4E);
    EXPECT_EQ(emblem, mono ? 0x0F : 0x09);
  }
}

TEST(MainScreen, OpeningWaitLastsAboutTwoAndAHalfSecondsWithoutInput) {
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  // Without input every step runs: 40 × 2 = 80 ms, then 49 × 50 = 2450 ms, then 80 ms, 2610 ms in
  // all.
  const auto start = tm.elapsedMs();
  drawMainScreen(sh);
  // 40 steps of 2 ms each way and 49 steps of 50 ms.
  EXPECT_EQ(tm.elapsedMs() - start, 80u + 2450u + 80u);
}

TEST(MainScreen, KeyDuringTheOpeningWaitEndsItAndStaysPending) {
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  // The key is scheduled at 500 ms of machine time; the wait must return before 700 ms, well short
  // of 2610, without reading it.
  tm.at(500).keys("h");
  drawMainScreen(sh);
  EXPECT_LT(tm.elapsedMs(), 700u);
  EXPECT_TRUE(keyPending(sh));
  EXPECT_EQ(readKeyOrButton(sh), keyFor('h'));
}

// The panel's memory scans stop at a waiting key; a key typed to cut the opening short must
// not cut them short as well.
TEST(MainScreen, KeyDuringTheOpeningWaitDoesNotStopTheMemoryScans) {
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  const VirusPattern& p = kVirus1963Pattern;
  // The resident form differs from the program's held copy only in its first byte, XORed with
  // kPatternMask; the memory scan tests show the held form is not found.
  const std::uint8_t resident[] = {static_cast<std::uint8_t>(p[0] ^ kPatternMask), p[1], p[2], p[3],
                                   p[4]};
  // Linear 20100h lies in block 2, far below its last searched offset FFF7h.
  for (std::uint32_t i = 0; i < 5; ++i) sh.pc.bios.setLowMemory(0x20000 + 0x100 + i, resident[i]);
  tm.at(500).keys("h");
  drawMainScreen(sh);
  // Both flags set means the scan ran to the match although 'h' was typed at 500 ms; a key waiting
  // at scan time otherwise ends a scan as clean.
  EXPECT_TRUE(sh.st.memVirusShown);
  EXPECT_TRUE(sh.st.virusAlarm);
  EXPECT_TRUE(keyPending(sh));
}

// Waiting input is read by the Go! poll of the loop's first pass: Alt+G typed during the
// opening starts the selected item.
TEST(MainScreen, AltGDuringTheOpeningWaitStartsTheSelectedItem) {
  TestMachine tm;
  tm.writeFile("C:\\QZ\\MORVELAN.EXE", "recovery");
  // With /R the item selected when the loop starts is the one that runs MORVELAN.EXE, as the
  // child's path below shows.
  tm.args = {"/R"};
  tm.at(500).key(keys::kAltG);
  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  EXPECT_LT(tm.elapsedMs(), 1000u);
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].dosPath, "C:\\QZ\\MORVELAN.EXE");
}

// ---------------------------------------------------------------------------------------
// Menu bar

struct MenuBarCase {
  int selected;
  int from, to;  // highlighted columns
  int hotLetter;
};

TEST(MenuBar, HighlightsTheSelectedLabelButNotItsBar) {
  // Each label spans 20 columns ending in a bar: item 2 covers 21 to 40, but only 21 to 39 is
  // highlighted, so the bar at 40 keeps the bar colour.
  for (const MenuBarCase& c : {MenuBarCase{1, 1, 19, 3}, MenuBarCase{2, 21, 39, 22},
                               MenuBarCase{3, 41, 59, 46}, MenuBarCase{4, 61, 79, 65}}) {
    SCOPED_TRACE(c.selected);
    TestMachine tm;
    Shell& sh = bringUpShell(tm);
    sh.st.selectedItem = menuItemNumbered(c.selected);
    drawMenuBar(sh);
    for (int col = 1; col <= 80; ++col) {
      std::uint8_t want = 0x1B;  // light cyan on blue
      if (col >= c.from && col <= c.to) want = 0x70;
      if (col == c.hotLetter) want = 0x7F;
      // Unselected hot letters show 0x1F against the bar's 0x1B; the selected one shows 0x7F
      // inside the 0x70 highlight.
      for (int hot : {3, 22, 46, 65}) {
        if (col == hot && hot != c.hotLetter) want = 0x1F;
      }
      EXPECT_EQ(tm.attrAt(col, 2), want) << "column " << col;
    }
    EXPECT_EQ(tm.charAt(80, 2), 0xB3);
  }
}

TEST(MenuBar, MonochromeShowsBarBrightOnBlackAndSelectionBlackOnGrey) {
  TestMachine tm;
  tm.config.video = platform::Adapter::Mda;
  Shell& sh = bringUpShell(tm);
  sh.st.selectedItem = menuItemNumbered(1);
  drawMenuBar(sh);
  // Column 30 belongs to unselected item 2 and shows the bar colour; column 22, item 2's hot
  // letter, is not set apart from the bar in mono.
  EXPECT_EQ(tm.attrAt(30, 2), 0x0F);
  EXPECT_EQ(tm.attrAt(10, 2), 0x70);
  EXPECT_EQ(tm.attrAt(3, 2), 0x7F);
  EXPECT_EQ(tm.attrAt(22, 2), 0x0F);
}

TEST(MenuBar, NothingIsDrawnWhenNoItemIsSelected) {
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  const auto before = screenBytes(tm);
  // Item 0 selects nothing; the whole 4000-byte screen, 80 × 25 cells of character and attribute,
  // must be unchanged.
  sh.st.selectedItem = menuItemNumbered(0);
  drawMenuBar(sh);
  EXPECT_EQ(screenBytes(tm), before);
}

TEST(MenuBar, LabelsAreTwentyCharactersEndingInABar) {
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  setItemLabels(sh);
  // Each name is 19 characters and the bar makes 20, matching the label spans the menu bar test
  // highlights.
  const char* names[] = {"  Integrity Test   ", " Twin-Scrutinizer  ", "     Morvelan      ",
                         "    Virus Scanner  "};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sh.st.itemLabels[i].str(), std::string(names[i]) + "\xB3");
}

// ---------------------------------------------------------------------------------------
// Prompt line

TEST(PromptLine, EmptyTextLeavesABlankRowInThePromptColour) {
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  writeAt(sh, 1, 24, std::string(80, 'x'), 7, 0);
  showPrompt(sh, "");
  EXPECT_EQ(tm.rowText(24), std::string(80, ' '));
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(tm.attrAt(col, 24) & 0xF0, 0x10);
}

TEST(PromptLine, TextStartsInColumnTwoAndStopsAtTheEdge) {
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  showPrompt(sh, "Select drive.");
  EXPECT_EQ(tm.textAt(1, 24, 15), " Select drive. ");
  EXPECT_EQ(tm.attrAt(2, 24), 0x1F);
  EXPECT_EQ(tm.attrAt(1, 24), 0x10);
  // 82 characters: after the leading blank only 79 fit, so "bcd" is dropped and the row ends at
  // column 80.
  showPrompt(sh, std::string(79, 'a') + "bcd");
  EXPECT_EQ(tm.rowText(24), " " + std::string(79, 'a'));
  EXPECT_EQ(tm.rowText(25).substr(0, 3), "   ");  // nothing ran over into row 25
}

}  // namespace
}  // namespace qz::test
