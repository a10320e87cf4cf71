// The command line: switches matched inside the upper-cased, joined tail, removed in order,
// and a drive argument at the very start of what is left.

#include <gtest/gtest.h>

#include "startup/command_line.hpp"
#include "support/test_machine.hpp"

namespace qz {
namespace {

// One parse: the arguments, the expected menu item number, start action, glazeon mode and drive
// letter, and whether parsing halts the run.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  std::int16_t selectedItem;
  std::uint8_t startAction;
  bool glazeon;
  char driveLetter;
  bool halts;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

// Drives D and E exist, so a D: or E: argument names a real drive, while Q: in one case does not
// and is still taken.
TEST_P(CommandLineTest, SetsTheInitialSelection) {
  const auto& c = GetParam();
  test::TestMachine tm;
  tm.addDrive('D');
  tm.addDrive('E');
  tm.args = c.args;
  auto& sh = tm.shell();
  sh.st.startDir = "C:\\";
  auto r = tm.run([](Shell& s) { parseCommandLine(s); });
  EXPECT_EQ(r.halted, c.halts);
  // A halting case must exit with code 0, and no state is checked after it.
  if (c.halts) {
    EXPECT_EQ(r.exitCode, 0);
    return;
  }
  EXPECT_EQ(itemNumber(sh.st.selectedItem), c.selectedItem);
  EXPECT_EQ(static_cast<int>(sh.st.startAction), c.startAction);
  EXPECT_EQ(sh.st.glazeonMode, c.glazeon);
  EXPECT_EQ(sh.st.driveLetter, c.driveLetter);
  EXPECT_EQ(sh.st.programDir.str(), "C:\\QZ\\");
}

// The later switch wins: /V then /R gives item 3 and start action 0. /X is no switch and stays in
// front of D:, so the drive is not at the start and C stays. The 78 X's push /V past the first 79
// characters of the joined tail, so it is never seen.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(CommandLineCase{"none", {}, 1, 7, false, 'C', false},
                      CommandLineCase{"wait", {"/0"}, 1, 0, false, 'C', false},
                      CommandLineCase{"scanner", {"/V"}, 4, 7, false, 'C', false},
                      CommandLineCase{"recovery", {"/R"}, 3, 0, false, 'C', false},
                      CommandLineCase{"scannerThenRecovery", {"/V", "/R"}, 3, 0, false, 'C', false},
                      CommandLineCase{"stealth", {"/st"}, 1, 7, true, 'C', false},
                      CommandLineCase{"lowerCaseDrive", {"d:"}, 1, 7, false, 'D', false},
                      CommandLineCase{"switchJoinedToDrive", {"/V", "E:"}, 4, 7, false, 'E', false},
                      CommandLineCase{"driveThenSwitch", {"E:", "/V"}, 4, 7, false, 'E', false},
                      CommandLineCase{"strayTextHidesDrive", {"/X", "D:"}, 1, 7, false, 'C', false},
                      CommandLineCase{"switchInsideWord", {"/VIEW"}, 4, 7, false, 'C', false},
                      CommandLineCase{"stopCountsAsStealth", {"/STOP"}, 1, 7, true, 'C', false},
                      CommandLineCase{"resetCountsAsRecovery", {"/RESET"}, 3, 0, false, 'C', false},
                      CommandLineCase{"missingDriveStillTaken", {"Q:"}, 1, 7, false, 'Q', false},
                      CommandLineCase{
                          "beyond79NotSeen", {std::string(78, 'X'), "/V"}, 1, 7, false, 'C', false},
                      CommandLineCase{"comp", {"/comp"}, 1, 7, false, 'C', true}),
    [](const auto& p) { return std::string(p.param.name); });

// D's current directory is set to \WORK before the parse. After "D:" the default drive, read
// through getDir(0), must report D:\, so the argument selects the drive and its root.
TEST(CommandLine, DriveArgumentMakesItsRootCurrent) {
  test::TestMachine tm;
  tm.addDrive('D');
  tm.makeDir("D:\\WORK");
  auto& sh = tm.shell();
  sh.pc.dos.chDir("D:\\WORK");
  sh.pc.dos.chDir("C:\\");
  sh.st.startDir = "C:\\";
  sh.pc.runtime.args.push_back("D:");
  tm.run([](Shell& s) { parseCommandLine(s); });
  EXPECT_EQ(sh.pc.dos.getDir(0), "D:\\");
}

}  // namespace
}  // namespace qz
