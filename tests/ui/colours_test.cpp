/*
 * Checks how the toolkit fills its colour roles for each video adapter, and how the screen's
 * element colours are derived from those roles. The parameterised test brings up the screen kit,
 * the mouse layer and the toolkit on a test machine. It then compares all sixteen roles and the
 * normal colours with the expected values. The table test derives element colours from the roles
 * for mode 3 and for mode 7, and checks each entry through a pointer to member.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ui/colours.hpp"
#include "ui_fixture.hpp"

namespace qz::test {
namespace {

// One adapter, with the sixteen role values and the normal background it must give.
struct RolesCase {
  platform::Adapter adapter;
  // Same order as the got array built in the test.
  std::array<int, 16> roles;  // black .. white in table order
  int normalBg;               // as the toolkit sets it with the roles
};

class ColourRolesTest : public ::testing::TestWithParam<RolesCase> {};

TEST_P(ColourRolesTest, RolesFollowTheVideoMode) {
  TestMachine tm;
  tm.config.video = GetParam().adapter;
  Shell& sh = tm.shell();
  initScreenKit(sh);
  initMouseLayer(sh);
  initToolkit(sh);
  // Roles are read only after all three layers are up; the toolkit sets them together with the
  // normal colours.
  const ColorRoles& r = sh.tk.roles;
  const std::array<int, 16> got{r.black,    r.blue,         r.green,      r.cyan,
                                r.red,      r.magenta,      r.brown,      r.lightGray,
                                r.darkGray, r.lightBlue,    r.lightGreen, r.lightCyan,
                                r.lightRed, r.lightMagenta, r.yellow,     r.white};
  EXPECT_EQ(got, GetParam().roles);
  // The foreground is 7 on every adapter; only the background differs, 1 on colour adapters and 0
  // on MDA.
  EXPECT_EQ(sh.st.normalFg, 7);
  EXPECT_EQ(sh.st.normalBg, GetParam().normalBg);
}

// VGA and CGA keep every colour as itself. MDA folds them to three values: black, blue and dark
// gray become 0, green through light gray become 7, and light blue through white become 15.
INSTANTIATE_TEST_SUITE_P(
    Modes, ColourRolesTest,
    ::testing::Values(
        RolesCase{
            platform::Adapter::Vga, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1},
        RolesCase{
            platform::Adapter::Cga, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1},
        RolesCase{
            platform::Adapter::Mda, {0, 0, 7, 7, 7, 7, 7, 7, 0, 15, 15, 15, 15, 15, 15, 15}, 0}));

// Element colours for colour screens and for mode 7, one row per entry.
TEST(ElementColours, DerivedFromTheRolesInBothModes) {
  struct Row {
    const char* name;
    // A pointer to member lets one loop check every ScreenColours entry by name, foreground and
    // background.
    ColourPair ScreenColours::*entry;
    int fg, bg, monoFg, monoBg;
  };
  const Row rows[] = {
      {"treeText", &ScreenColours::treeText, 15, 1, 15, 0},
      {"browserWindow", &ScreenColours::browserWindow, 11, 1, 15, 0},
      {"titleBar", &ScreenColours::titleBar, 15, 4, 15, 7},
      {"menuBar", &ScreenColours::menuBar, 11, 1, 15, 0},
      {"splash", &ScreenColours::splash, 14, 4, 15, 7},
      {"panelText", &ScreenColours::panelText, 15, 3, 15, 7},
      {"panelFrame", &ScreenColours::panelFrame, 0, 3, 0, 7},
      {"helpLine", &ScreenColours::helpLine, 15, 4, 15, 7},
      {"treeCursor", &ScreenColours::treeCursor, 0, 7, 0, 7},
      {"scanMenu", &ScreenColours::scanMenu, 14, 4, 15, 7},
      {"integrityMenu", &ScreenColours::integrityMenu, 15, 4, 15, 7},
      {"menuSelected", &ScreenColours::menuSelected, 15, 7, 15, 7},
      {"promptLine", &ScreenColours::promptLine, 15, 1, 15, 0},
      {"driveBar", &ScreenColours::driveBar, 14, 4, 15, 7},
      {"driveCursor", &ScreenColours::driveCursor, 0, 7, 0, 7},
      {"splashEmblem", &ScreenColours::splashEmblem, 9, 0, 15, 0},
      {"desktop", &ScreenColours::desktop, 15, 0, 15, 0},
      {"question", &ScreenColours::question, 0, 5, 0, 7},
      {"submenuCursor", &ScreenColours::submenuCursor, 0, 7, 0, 7},
  };
  // colorRolesFor takes a mode number: 3 gives the colour table and 7 the monochrome one.
  const ScreenColours colour = deriveElementColours(colorRolesFor(3));
  // The monochrome expectations use only 0, 7 and 15, the same values as the MDA roles above.
  const ScreenColours mono = deriveElementColours(colorRolesFor(7));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ((colour.*row.entry).fg, row.fg);
    EXPECT_EQ((colour.*row.entry).bg, row.bg);
    EXPECT_EQ((mono.*row.entry).fg, row.monoFg);
    EXPECT_EQ((mono.*row.entry).bg, row.monoBg);
  }
  // These two fields are single values rather than pairs, and both are 0 in each mode.
  EXPECT_EQ(colour.menuSelectedText, 0);
  EXPECT_EQ(colour.shadow, 0);
  EXPECT_EQ(mono.menuSelectedText, 0);
  EXPECT_EQ(mono.shadow, 0);
}

}  // namespace
}  // namespace qz::test
