// The report viewer: which file, where it is looked for, how pages move, and the colours.

#include <gtest/gtest.h>

#include "select/report_viewer.hpp"
#include "submenus/submenu_fixture.hpp"
#include "ui/input.hpp"

namespace qz {
namespace {

std::string numberedLines(int n, std::size_t width = 0) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    std::string line = "line " + std::to_string(i);
    if (line.size() < width) line += std::string(width - line.size(), '.');
    s += line + "\r\n";
  }
  return s;
}

// The first word pair shown on the page ("line 17"), read from the text window's top row.
std::string topShown(test::TestMachine& tm) {
  // Twelve characters from column 4 of row 4, the page's top row, with trailing blanks cut off.
  std::string row = tm.textAt(4, 4, 12);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

struct PagingCase {
  const char* name;
  int lines;
  std::vector<KeyWord> keys;
  const char* top;
};

class ViewerPaging : public ::testing::TestWithParam<PagingCase> {};

// The report is C:\QZB.RPT. scriptExhausted shows the viewer was still waiting for a key after the
// last queued one, so it never closed.
TEST_P(ViewerPaging, ShowsTheExpectedPage) {
  const auto& c = GetParam();
  test::TestMachine tm;
  tm.writeFile("C:\\QZB.RPT", numberedLines(c.lines));
  test::bringUpShellState(tm);
  for (KeyWord k : c.keys) tm.key(k);
  auto r = tm.run([](Shell& sh) { viewReport(sh, 'L'); });
  EXPECT_TRUE(r.scriptExhausted);
  EXPECT_EQ(topShown(tm), c.top);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerPaging,
    ::testing::Values(
        PagingCase{"firstPage", 40, {}, "line 1"},
        PagingCase{"pageDownOverlapsByOne", 40, {keys::kPgDn}, "line 17"},
        PagingCase{"secondPageDownShowsLastFullPage", 40, {keys::kPgDn, keys::kPgDn}, "line 24"},
        PagingCase{"endShowsLastFullPage", 40, {keys::kEnd}, "line 24"},
        PagingCase{"pageUpFromLineElevenGoesHome",
                   40,
                   {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown,
                    keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kPgUp},
                   "line 1"},
        PagingCase{"downStopsAtTheLastFullPage", 18, {keys::kDown, keys::kDown}, "line 2"},
        PagingCase{"shortFileNeverMoves", 10, {keys::kEnd, keys::kDown, keys::kPgDn}, "line 1"},
        PagingCase{"leftClickPagesDown", 100, {keys::kLeftButton}, "line 17"},
        PagingCase{
            "centreClickPagesUp", 100, {keys::kPgDn, keys::kPgDn, keys::kCentreButton}, "line 17"},
        PagingCase{"homeAfterEnd", 100, {keys::kEnd, keys::kHome}, "line 1"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Viewer, SeventeenLinesFillOnePage) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZB.RPT", numberedLines(17));
  test::bringUpShellState(tm);
  tm.run([](Shell& sh) { viewReport(sh, 'L'); });
  EXPECT_EQ(tm.textAt(4, 20, 7), "line 17");
  EXPECT_EQ(tm.textAt(4, 21, 7), "       ");
  EXPECT_EQ(tm.textAt(2, 24, 51), "Press a key for the next page, Esc to quit viewing.");
}

// PgDn is the one key taken. Esc is left in the script, and the window stays open at depth 1.
TEST(Viewer, AnEmptyFileShowsTheEmptyWindowAndTakesOneKey) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZB.RPT", "");
  test::bringUpShellState(tm);
  tm.key(keys::kPgDn).key(keys::kEsc);
  auto r = tm.run([](Shell& sh) { viewReport(sh, 'L'); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_FALSE(tm.scriptDone());  // Esc is left over
  EXPECT_EQ(tm.shell().tk.windowDepth, 1);
  EXPECT_EQ(tm.textAt(3, 4, 74), std::string(74, ' '));
  EXPECT_EQ(tm.attrAt(40, 12), 0x5D);  // the interior as the window opened it: no page drawn
  EXPECT_EQ(tm.textAt(2, 24, 51), "Press a key for the next page, Esc to quit viewing.");
}

TEST(Viewer, LongLinesAreCutTo75AndWrap) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZB.RPT", numberedLines(3, 90));
  test::bringUpShellState(tm);
  tm.run([](Shell& sh) { viewReport(sh, 'L'); });
  EXPECT_EQ(tm.textAt(4, 4, 6), "line 1");
  EXPECT_EQ(tm.textAt(4, 5, 3), ".. ");  // characters 74 and 75 of the line wrap to the next row
  EXPECT_EQ(tm.textAt(4, 6, 6), "line 2");
}

// Selecting menu item 4 makes the viewer open QZSCAN.RPT instead of QZB.RPT.
TEST(Viewer, ShadeCharactersGetTheirOwnColours) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZSCAN.RPT", "\xB2\xB1\xB0x\r\n");
  test::bringUpShellState(tm);
  tm.shell().st.selectedItem = menuItemNumbered(4);
  tm.run([](Shell& sh) { viewReport(sh, 'L'); });
  EXPECT_EQ(tm.attrAt(4, 4), 0x12);  // dark shade: green on blue
  EXPECT_EQ(tm.attrAt(5, 4), 0x1A);  // medium shade: light green on blue
  EXPECT_EQ(tm.attrAt(6, 4), 0x2F);  // light shade: white on green
  EXPECT_EQ(tm.attrAt(7, 4), 0x5F);  // anything else: white on magenta
  EXPECT_EQ(tm.attrAt(40, 12), 0x5F);
}

// With no QZB.RPT, the viewer shows QZB.HIS from the same directory.
TEST(Viewer, IntegrityHistoryWhenThereIsNoReport) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZB.HIS", "history\r\n");
  test::bringUpShellState(tm);
  tm.run([](Shell& sh) { viewReport(sh, 'L'); });
  EXPECT_EQ(tm.textAt(4, 4, 7), "history");
}

// Enter dismisses the message, and no window is left open.
TEST(Viewer, MissingReportNamesTheDirectory) {
  test::TestMachine tm;
  test::bringUpShellState(tm);
  tm.key(keys::kEnter);
  auto r = tm.run([](Shell& sh) { viewReport(sh, 'L'); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(tm.textAt(2, 24, 41), "No report file was found in directory C:\\");
  EXPECT_EQ(tm.shell().tk.windowDepth, 0);
}

// The report exists on D:, but for a remote drive the viewer looks in homeDir, so the message
// names that directory. The lower-case "d:\" is stored back upper-cased.
TEST(Viewer, RemoteDriveReportsAreLookedForInTheHomeDirectory) {
  test::TestMachine tm;
  tm.addDrive('D').remote = true;
  tm.writeFile("D:\\QZB.RPT", "on the server\r\n");
  test::bringUpShellState(tm);
  tm.shell().st.driveSpec = "d:\\";
  tm.key(keys::kEnter);
  tm.run([](Shell& sh) { viewReport(sh, 'L'); });
  const std::string home = tm.shell().st.homeDir.str();
  EXPECT_EQ(tm.textAt(2, 24, 38 + static_cast<int>(home.size())),
            "No report file was found in directory " + home);
  EXPECT_EQ(tm.shell().st.driveSpec.str(), "D:\\");
}

// Mode 'A' shows AUTOEXEC.BAT and puts its path on row 24. After Esc the window is still open at
// depth 1, left for the caller to close.
TEST(Viewer, StartupFilesShowTheirNameAndTheWindowStaysForTheCaller) {
  test::TestMachine tm;
  tm.writeFile("C:\\AUTOEXEC.BAT", "@ECHO OFF\r\nC:\\QZ\\QZB.EXE C:\\ DAILY\r\n");
  test::bringUpShellState(tm);
  tm.key(keys::kEsc);
  auto r = tm.run([](Shell& sh) { viewReport(sh, 'A'); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(tm.textAt(2, 24, 15), "C:\\AUTOEXEC.BAT");
  EXPECT_EQ(tm.textAt(4, 5, 23), "C:\\QZ\\QZB.EXE C:\\ DAILY");
  EXPECT_EQ(tm.shell().tk.windowDepth, 1);
}

}  // namespace
}  // namespace qz
