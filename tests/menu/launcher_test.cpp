// Running the suite's tools and the help reader as child programs.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "chrome/launcher.hpp"
#include "menu_fixture.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz::test {
namespace {

// ---------------------------------------------------------------------------------------
// Where a tool is found

struct SearchCase {
  const char* name;
  // Directories without a trailing backslash; QZX.EXE is written into each, with contents naming
  // that directory.
  std::vector<std::string> copies;  // where QZX.EXE lies
  std::string found;                // the copy that runs ("" none)
};

// Read together, the cases give the search order: program directory, then the current directory at
// call time, then startDir, then the directories of PATH.
TEST(ToolSearch, OrderOfTheDirectories) {
  // The program directory is C:\QZ\, the shell started in C:\WORK (startDir) and the user
  // is in C:\TOOLS when the tool is called; PATH is C:\DOS;C:\QZ.
  const std::vector<SearchCase> cases = {
      {"program directory before all", {"C:\\QZ", "C:\\TOOLS", "C:\\WORK", "C:\\DOS"}, "C:\\QZ"},
      {"current directory before startDir", {"C:\\TOOLS", "C:\\WORK", "C:\\DOS"}, "C:\\TOOLS"},
      {"startDir before PATH", {"C:\\WORK", "C:\\DOS"}, "C:\\WORK"},
      {"only in a directory of PATH", {"C:\\DOS"}, "C:\\DOS"},
      {"nowhere", {"C:\\ELSEWHERE"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    // Every directory is created in every case, so the chDir calls succeed whatever copies the
    // case places.
    for (const char* dir : {"C:\\WORK", "C:\\TOOLS", "C:\\DOS", "C:\\ELSEWHERE"}) tm.makeDir(dir);
    for (const auto& dir : c.copies) tm.writeFile(dir + "\\QZX.EXE", "comparer in " + dir);
    // The directory current at bring-up becomes the shell's startDir.
    tm.pc().dos.chDir("C:\\WORK");
    Shell& sh = bringUpShell(tm);
    // Changed after bring-up, so the current directory at call time differs from startDir.
    tm.pc().dos.chDir("C:\\TOOLS");
    // Queued before the run; the comparer's resume box reads it.
    tm.keys(" ");  // ends the comparer's resume box
    auto r = tm.run([](Shell& s) { runTool(s, "", "QZX.EXE"); });
    EXPECT_FALSE(r.halted);
    if (c.found.empty()) {
      EXPECT_TRUE(tm.children.empty());
      continue;
    }
    ASSERT_EQ(tm.children.size(), 1u);
    // Compared as a host path, so the test checks which copy ran, not just the file name.
    EXPECT_EQ(tm.children[0].hostPath, tm.hostPath(c.found + "\\QZX.EXE").string());
    // The shell is back in startDir after the child, not in C:\TOOLS where the user was.
    EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\WORK");
  }
}

TEST(ToolSearch, MissingToolIsReportedForAboutOneAndAHalfSeconds) {
  WatchedMachine tm;
  Shell& sh = bringUpShell(tm);
  std::set<std::string> row9;
  // The message box is gone by the time run returns, so row 9 is sampled at every delay.
  tm.onDelay = [&] { row9.insert(tm.rowText(9)); };
  const auto start = tm.elapsedMs();
  auto r = tm.run([](Shell& s) { runTool(s, "", "MORVELAN.EXE"); });
  // False means the run ended without waiting for a key.
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_TRUE(tm.children.empty());
  // Simulated time: the "one and a half seconds" is exactly 1600 ms.
  EXPECT_EQ(tm.elapsedMs() - start, 1600u);
  bool shown = false;
  for (const auto& row : row9)
    shown |= row.find("│   File not found in path!  │") != std::string::npos;
  EXPECT_TRUE(shown);
  EXPECT_EQ(sh.tk.windowDepth, 0);
  // A failed search leaves no pending I/O error behind.
  EXPECT_EQ(sh.pc.runtime.peekIoError(), 0);
}

// ---------------------------------------------------------------------------------------
// Around the child

class LauncherTest : public ::testing::Test {
 protected:
  WatchedMachine tm;
  Shell& up() {
    // All three tools lie in the program directory, so every runTool call below finds its program.
    for (const char* tool : {"QZX.EXE", "MORVELAN.EXE", "QZB.EXE"})
      tm.writeFile(std::string("C:\\QZ\\") + tool, "tool");
    Shell& sh = bringUpShell(tm);
    // The filled background and the text give a screen the child's writes cannot match by
    // accident.
    fillBox(sh, 1, 1, 80, 25, '\xB1', 15, 0);
    writeAt(sh, 10, 10, "the menu screen", 14, 1);
    showMouse(sh);
    return sh;
  }
  // The child writes over the whole screen and moves the mouse.
  void childScribbles() {
    // Stands in for the child: writes 'C' in column 1 of every row and moves the mouse to 0,0,
    // returning a default ChildResult.
    tm.onChild = [this](const platform::ChildRequest&) {
      for (int row = 1; row <= 25; ++row) tm.pc().video.put(1, row, 'C', 0x07);
      tm.pc().mouse.setPosition(0, 0);
      return platform::ChildResult{};
    };
  }
};

TEST_F(LauncherTest, CommandTailAndEnvironmentReachTheChild) {
  Shell& sh = up();
  tm.keys(" ");
  // The tail, leading space included, is handed on unchanged.
  tm.run([](Shell& s) { runTool(s, " - C:\\DOS/S", "QZB.EXE"); });
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].dosPath, "C:\\QZ\\QZB.EXE");
  EXPECT_EQ(tm.children[0].commandTail, " - C:\\DOS/S");
  EXPECT_EQ(sh.pc.runtime.peekIoError(), 0);
}

TEST_F(LauncherTest, RecoveryToolGetsTheScreenBackAtOnce) {
  Shell& sh = up();
  // A position other than the origin, so restoring it is distinguishable from the child's
  // setPosition(0, 0).
  mouseGotoCell(sh, 30, 12);
  const auto before = screenBytes(tm);
  childScribbles();
  auto r = tm.run([](Shell& s) { runTool(s, "", "MORVELAN.EXE"); });
  EXPECT_FALSE(r.scriptExhausted);  // no key was waited for
  // Byte-for-byte the screen from before the child, though the child wrote over every row.
  EXPECT_EQ(screenBytes(tm), before);
  EXPECT_EQ(mouseColumn(sh), 30);
  EXPECT_EQ(mouseRow(sh), 12);
  EXPECT_TRUE(sh.tk.mouseShown);
  EXPECT_TRUE(sh.tk.eventsEnabled);
}

TEST_F(LauncherTest, FileComparerRunsWithTheTextCursorAndWaitsOnItsScreen) {
  Shell& sh = up();
  bool cursorDuringChild = false, eventsDuringChild = true;
  // Records the cursor and event state while the child runs.
  tm.onChild = [&](const platform::ChildRequest&) {
    cursorDuringChild = tm.pc().video.cursorVisible();
    eventsDuringChild = sh.tk.eventsEnabled;
    tm.pc().video.put(1, 1, 'C', 0x07);
    return platform::ChildResult{};
  };
  // Without a key the run ends while the resume box waits on the child's screen.
  auto r = tm.run([](Shell& s) { runTool(s, "", "QZX.EXE"); });
  // True means the resume box waited for a key the script never supplied.
  ASSERT_TRUE(r.scriptExhausted);
  EXPECT_TRUE(cursorDuringChild);
  EXPECT_FALSE(eventsDuringChild);
  // The child's output is still shown while the box waits.
  EXPECT_EQ(tm.charAt(1, 1), 'C');
  EXPECT_NE(tm.rowText(24).find("│ Press any key to resume │"), std::string::npos);
  EXPECT_NE(tm.rowText(25).find(" Waiting for a key "), std::string::npos);
}

TEST_F(LauncherTest, FileComparerGivesTheScreenBackAfterTheKey) {
  Shell& sh = up();
  const auto before = screenBytes(tm);
  childScribbles();
  // Answers the resume box.
  tm.keys(" ");
  auto r = tm.run([](Shell& s) { runTool(s, "", "QZX.EXE"); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(screenBytes(tm), before);
  // The text cursor shown for the child is hidden again.
  EXPECT_FALSE(tm.pc().video.cursorVisible());
  EXPECT_TRUE(sh.tk.mouseShown);
}

TEST_F(LauncherTest, OtherToolsLeaveTheScreenToTheCaller) {
  Shell& sh = up();
  childScribbles();
  tm.run([](Shell& s) { runTool(s, "", "QZB.EXE"); });
  // QZB.EXE gets no restore: the child's 'C' in row 5 remains.
  EXPECT_EQ(tm.charAt(1, 5), 'C');
  EXPECT_TRUE(sh.tk.mouseShown);
}

TEST_F(LauncherTest, ChildThatChangesTheCurrentDirectoryLeavesTheShellInStartDir) {
  tm.makeDir("C:\\WORK");
  tm.makeDir("C:\\TOOLS\\UTIL");
  tm.pc().dos.chDir("C:\\WORK");
  Shell& sh = up();
  ASSERT_EQ(sh.st.startDir.str(), "C:\\WORK");
  std::string dirAtChild;
  tm.onChild = [&](const platform::ChildRequest& req) {
    // The child starts in startDir, C:\WORK, even though up() ran after chDir.
    dirAtChild = req.dosCurrentDir;
    tm.pc().dos.chDir("C:\\TOOLS\\UTIL");
    return platform::ChildResult{};
  };
  tm.run([](Shell& s) { runTool(s, "", "MORVELAN.EXE"); });
  EXPECT_EQ(dirAtChild, "C:\\WORK");
  // After the child moved to C:\TOOLS\UTIL, the shell is back in startDir.
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\WORK");
}

// Each code runs on its own machine. Only error 8 shows the box and costs 1600 ms; 11 and 0 show
// nothing and take no time.
TEST_F(LauncherTest, OutOfMemoryIsReportedOnlyForDosErrorEight) {
  for (std::uint16_t error : {8, 11, 0}) {
    SCOPED_TRACE(error);
    WatchedMachine m;
    m.writeFile("C:\\QZ\\MORVELAN.EXE", "tool");
    Shell& sh = bringUpShell(m);
    std::set<std::string> row12;
    m.onDelay = [&] { row12.insert(m.rowText(12)); };
    // The first ChildResult field carries the error code under test.
    m.onChild = [error](const platform::ChildRequest&) { return platform::ChildResult{error, 0}; };
    const auto start = m.elapsedMs();
    m.run([](Shell& s) { runTool(s, "", "MORVELAN.EXE"); });
    bool shown = false;
    for (const auto& row : row12) shown |= row.find("│  Out of Memory!  │") != std::string::npos;
    EXPECT_EQ(shown, error == 8);
    EXPECT_EQ(m.elapsedMs() - start, error == 8 ? 1600u : 0u);
    EXPECT_EQ(sh.tk.windowDepth, 0);
  }
}

TEST_F(LauncherTest, WithoutAMouseNothingOfTheMouseIsTouched) {
  // Set before up(), whose showMouse call must then have no effect.
  tm.config.mouse = false;
  Shell& sh = up();
  tm.run([](Shell& s) { runTool(s, "", "MORVELAN.EXE"); });
  EXPECT_EQ(tm.children.size(), 1u);
  // The mouse stays hidden although up() asked for it.
  EXPECT_FALSE(sh.tk.mouseShown);
}

// ---------------------------------------------------------------------------------------
// Free space after a run

TEST(ResumePrompt, MeasuresFreeSpaceOnlyForDrivesAToE) {
  struct Case {
    char drive;
    bool measured;
  };
  // Drive C is 10 MiB and E, F and G are 20 MiB each; only C and E (within A to E) get a figure.
  for (const Case& c : {Case{'C', true}, Case{'E', true}, Case{'F', false}, Case{'G', false}}) {
    SCOPED_TRACE(c.drive);
    TestMachine tm;
    for (char d : {'E', 'F', 'G'}) tm.addDrive(d).size = 20u * 1024 * 1024;
    tm.config.drives['C'].size = 10u * 1024 * 1024;
    Shell& sh = bringUpShell(tm);
    // driveSpec takes the form "C:\".
    sh.st.driveSpec = std::string{c.drive, ':', '\\'};
    sh.st.targetFree = 5000;
    tm.keys(" ");
    auto r = tm.run([](Shell& s) { pressAnyKeyToResume(s); });
    EXPECT_FALSE(r.scriptExhausted);
    // The previous figure, 5000, moves to targetFreeBefore whether or not the drive is measured.
    EXPECT_EQ(sh.st.targetFreeBefore, 5000);
    if (c.measured) {
      EXPECT_GT(sh.st.targetFree, 0);
      // diskFree takes a one-based drive number: 'C' - 'A' + 1 = 3.
      EXPECT_EQ(sh.st.targetFree, sh.pc.dos.diskFree(static_cast<std::uint8_t>(c.drive - 'A' + 1)));
    } else {
      // Drives beyond E get 0 instead of a measurement.
      EXPECT_EQ(sh.st.targetFree, 0);
    }
  }
}

TEST(ResumePrompt, NegativeFigureCountsAsNothingBefore) {
  TestMachine tm;
  Shell& sh = bringUpShell(tm);
  sh.st.driveSpec = "C:\\";
  sh.st.targetFree = -1;
  tm.keys(" ");
  tm.run([](Shell& s) { pressAnyKeyToResume(s); });
  // A negative previous figure is stored as 0.
  EXPECT_EQ(sh.st.targetFreeBefore, 0);
}

// ---------------------------------------------------------------------------------------
// Help

class HelpTest : public ::testing::Test {
 protected:
  TestMachine tm;
  // Command tails of every child run, in run order.
  std::vector<std::string> tails() {
    std::vector<std::string> out;
    for (const auto& c : tm.children) out.push_back(c.commandTail);
    return out;
  }
};

TEST_F(HelpTest, BothHelpFiles) {
  tm.writeFile("C:\\QZ\\QZHELP.EXE", "reader");
  tm.writeFile("C:\\QZ\\QZHELP.H!", "help");
  tm.writeFile("C:\\QZ\\GRPHELP.H!", "network help");
  bringUpShell(tm);
  tm.run([](Shell& s) {
    showHelp(s, "QZB");
    showHelp(s, "DIR-2");
  });
  ASSERT_EQ(tm.children.size(), 2u);
  EXPECT_EQ(tm.children[0].dosPath, "C:\\QZ\\QZHELP.EXE");
  // Tail layout: topic, "/Q/P /M=", the help file path, then "/M=" and the network help path.
  EXPECT_EQ(tails(),
            (std::vector<std::string>{"QZB/Q/P /M=C:\\QZ\\QZHELP.H!/M=C:\\QZ\\GRPHELP.H!",
                                      "DIR-2/Q/P /M=C:\\QZ\\QZHELP.H!/M=C:\\QZ\\GRPHELP.H!"}));
}

// Without QZHELP.H! the first /M= stays empty, and each call appends the network part once more to
// helpArgs.
TEST_F(HelpTest, OnlyTheNetworkHelpFileGrowsTheArgumentsOnEveryCall) {
  tm.writeFile("C:\\QZ\\QZHELP.EXE", "reader");
  tm.writeFile("C:\\QZ\\GRPHELP.H!", "network help");
  Shell& sh = bringUpShell(tm);
  tm.run([](Shell& s) {
    showHelp(s, "QZX");
    showHelp(s, "QZX");
  });
  EXPECT_EQ(tails(),
            (std::vector<std::string>{"QZX/Q/P /M=/M=C:\\QZ\\GRPHELP.H!",
                                      "QZX/Q/P /M=/M=C:\\QZ\\GRPHELP.H!/M=C:\\QZ\\GRPHELP.H!"}));
  tm.run([](Shell& s) {
    for (int i = 0; i < 20; ++i) showHelp(s, "QZX");
  });
  // After 22 calls in all, helpArgs is capped at 255 characters.
  EXPECT_EQ(sh.st.helpArgs.size(), 255u);
}

// The reader is present but neither help file is, so nothing runs and the screen is untouched.
TEST_F(HelpTest, NoHelpFileRunsNothing) {
  tm.writeFile("C:\\QZ\\QZHELP.EXE", "reader");
  Shell& sh = bringUpShell(tm);
  fillBox(sh, 1, 1, 80, 25, '\xB1', 15, 0);
  const auto before = screenBytes(tm);
  auto r = tm.run([](Shell& s) { showHelp(s, "QZB"); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_TRUE(tm.children.empty());
  EXPECT_EQ(screenBytes(tm), before);
}

TEST_F(HelpTest, ScreenComesBackAfterTheHelpReader) {
  tm.writeFile("C:\\QZ\\QZHELP.EXE", "reader");
  tm.writeFile("C:\\QZ\\QZHELP.H!", "help");
  Shell& sh = bringUpShell(tm);
  fillBox(sh, 1, 1, 80, 25, '\xB1', 15, 0);
  const auto before = screenBytes(tm);
  // The reader writes an 'H' mid-screen, which must be gone after the call.
  tm.onChild = [this](const platform::ChildRequest&) {
    tm.pc().video.put(40, 12, 'H', 0x07);
    return platform::ChildResult{};
  };
  tm.run([](Shell& s) { showHelp(s, "QZB"); });
  EXPECT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(screenBytes(tm), before);
}

}  // namespace
}  // namespace qz::test
