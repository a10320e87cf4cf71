// Start-up order, the ways the program ends, and what every end leaves behind.

#include <gtest/gtest.h>

#include "support/test_machine.hpp"
#include "ui/input.hpp"

namespace qz {
namespace {

// The main screen counts as drawn when its title text is on row 1.
bool mainScreenDrawn(test::TestMachine& tm) {
  return tm.rowText(1).find("Tarvolanth - Anti Viral Expert System") != std::string::npos;
}

TEST(Startup, CompEndsAfterTheChecksWithoutAMainScreen) {
  test::TestMachine tm;
  tm.args = {"/COMP"};
  auto r = tm.runShell();
  ASSERT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(mainScreenDrawn(tm));
}

// The refusal goes to standard output only, so row 1 of the screen stays blank.
TEST(Startup, OldDosIsRefusedOnStandardOutput) {
  test::TestMachine tm;
  tm.config.dosMajor = 2;
  tm.config.dosMinor = 11;
  auto r = tm.runShell();
  ASSERT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(tm.stdoutText, "DOS 3.00 or higher is required.\r\n");
  EXPECT_EQ(tm.rowText(1), std::string(80, ' '));
}

// The warning takes the queued key and ends with code 1 before the main screen, with C:\WORK still
// current.
TEST(Startup, CompanionVirusStopsWithExitCodeOneInStartDirectory) {
  test::TestMachine tm;
  tm.writeFile("C:\\QZ\\QZ.COM", "twin");
  tm.makeDir("C:\\WORK");
  tm.pc().dos.chDir("C:\\WORK");
  tm.key(keys::kEnter);  // the warning waits for a key
  auto r = tm.runShell();
  ASSERT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(mainScreenDrawn(tm));
  EXPECT_EQ(tm.pc().dos.getDir(0), "C:\\WORK");
}

// /0 opens the menu without acting and d: switches drive. Esc then "y" quits, and the directory,
// cursor and farewell row must be as shown.
TEST(Startup, QuitFromTheMainMenuRestoresDirectoryAndCursor) {
  test::TestMachine tm;
  tm.addDrive('D');
  tm.makeDir("C:\\WORK");
  tm.pc().dos.chDir("C:\\WORK");
  tm.args = {"/0", "d:"};
  tm.key(keys::kEsc).keys("y");
  auto r = tm.runShell();
  ASSERT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(tm.pc().dos.getDir(0), "C:\\WORK");
  EXPECT_EQ(tm.pc().kit.whereX(), 1);
  EXPECT_EQ(tm.pc().kit.whereY(), 14);
  EXPECT_NE(tm.rowText(2).find("Thank you for Using Tarvolanth"), std::string::npos);
}

// No keys are queued, so the menu waits until the script runs out, with item 1 selected and no
// window open.
TEST(Startup, MainScreenComesUpAndWaitsWithSlashZero) {
  test::TestMachine tm;
  tm.args = {"/0"};
  auto r = tm.runShell();
  EXPECT_TRUE(r.scriptExhausted);
  EXPECT_TRUE(mainScreenDrawn(tm));
  EXPECT_EQ(itemNumber(tm.shell().st.selectedItem), 1);
  EXPECT_EQ(tm.shell().tk.windowDepth, 0);
}

}  // namespace
}  // namespace qz
