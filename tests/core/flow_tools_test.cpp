// Stories of the tools' flows, from the real start-up to the end of the run: drive, start
// directory, submenu, the child program, the lost-space report and the ways back to the
// main menu.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "flow_fixture.hpp"

namespace qz::test {
namespace {

TEST(ToolFlowStory, DefaultStartChecksTheWholeDriveAndReportsTheLostSpace) {
  TestMachine tm;
  tm.config.drives['C'].size = 4'000'000;
  installDemoLikeTree(tm);
  tm.onChild = [&tm](const platform::ChildRequest&) {
    tm.writeFile("C:\\QZB.RPT", std::string(1024, 'r'));  // the run costs 1024 bytes
    paintChildScreen(tm, "QZB checking C:\\");
    return platform::ChildResult{};
  };

  // Started without arguments, the integrity checker's flow takes drive C and its (ALL)
  // entry by itself and waits in the submenu under the tree.
  tm.perform([&tm] {
    EXPECT_TRUE(mainScreenUp(tm));
    EXPECT_EQ(tm.textAt(9, 3, 3), " C:");
    EXPECT_EQ(tm.textAt(9, 6, 9), "C:\\ (ALL)");
    EXPECT_EQ(tm.textAt(9, 7, 5), "├─DOS");
    EXPECT_EQ(tm.textAt(9, 10, 8), "│ └─UTIL");
    EXPECT_EQ(tm.textAt(5, 14, 12), " Validate   ");
    EXPECT_EQ(promptLine(tm), kValidatePrompt);
    const std::uint64_t freeBytes = 4'000'000 - storedBytes(tm, 'C');
    EXPECT_EQ(freeSpaceField(tm), std::to_string(freeBytes) + " bytes.");
  });
  tm.keys("V");
  tm.perform([&tm] {
    ASSERT_EQ(tm.children.size(), 1u);
    EXPECT_TRUE(rowHas(tm, 1, "QZB checking C:\\"));  // the child's screen stays up
    EXPECT_TRUE(rowHas(tm, 24, "Press any key to resume"));
    EXPECT_TRUE(rowHas(tm, 25, " Waiting for a key "));
  });
  tm.keys(" ");
  // The shell's screen is back, the loss is reported, and the flow offers the tree again.
  tm.perform([&tm] {
    EXPECT_TRUE(mainScreenUp(tm));
    EXPECT_EQ(freeSpaceField(tm), "Lost 1024 bytes.");
    EXPECT_EQ(promptLine(tm), kBrowserPrompt);
    EXPECT_EQ(tm.textAt(9, 6, 9), "C:\\ (ALL)");
    EXPECT_EQ(tm.shell().tk.windowDepth, 1);
  });
  tm.key(keys::kEnter);
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kValidatePrompt); });
  tm.key(keys::kEsc);
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kBrowserPrompt); });
  tm.key(keys::kEsc);
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), kMainPrompt);
    EXPECT_EQ(tm.shell().tk.windowDepth, 0);
    EXPECT_NE(tm.textAt(9, 6, 9), "C:\\ (ALL)");  // the tree's window is gone
  });
  tm.key(keys::kEsc).keys("Y");

  auto r = tm.runShell();
  ASSERT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(farewellShown(tm));
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].dosPath, "C:\\QZ\\QZB.EXE");
  EXPECT_EQ(tm.children[0].commandTail, " C:\\");
}

// Every way back to the main menu starts the loop afresh: thousands of round trips in a
// row leave the program waiting at the same depth, with the same heap, as the first one.
TEST(ToolFlowStory, RoundTripsToTheMainMenuDoNotGrowTheStack) {
  TestMachine tm;
  installDemoLikeTree(tm);
  std::vector<std::uintptr_t> depths;
  std::vector<std::size_t> heapInUse;
  // One action for every visit, so that each measures from the same frame.
  const std::function<void()> atMainMenu = [&] {
    EXPECT_EQ(promptLine(tm), kMainPrompt);
    EXPECT_EQ(tm.shell().tk.windowDepth, 0);
    depths.push_back(waitDepth());
    heapInUse.push_back(tm.pc().heap.inUse());
  };
  int leftFrom[4] = {0, 0, 0, 0};
  const auto count = [&](int kind, const std::string& prompt) {
    return [&tm, &leftFrom, kind, prompt] { leftFrom[kind] += promptLine(tm) == prompt; };
  };

  tm.key(keys::kEsc).key(keys::kEsc);  // submenu, then the tree
  tm.perform(atMainMenu);
  for (int round = 0; round < 500; ++round) {
    // Esc at the tools' drive bar.
    tm.key(keys::kEnter).perform(count(0, kDrivePrompt)).key(keys::kEsc).perform(atMainMenu);
    // Esc in the tree.
    tm.key(keys::kEnter).key(keys::kEnter).perform(count(1, kBrowserPrompt));
    tm.key(keys::kEsc).perform(atMainMenu);
    // Home in the submenu.
    tm.key(keys::kEnter).key(keys::kEnter).key(keys::kEnter).perform(count(2, kValidatePrompt));
    tm.key(keys::kHome).perform(atMainMenu);
    // Esc at the backup dialog's drive bar.
    tm.key(keys::kAltO)
        .perform(count(3, "Select the drive to backup or restore. Press ENTER when done."));
    tm.key(keys::kEsc).perform(atMainMenu);
  }

  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(leftFrom[kind], 500) << "kind " << kind;
  ASSERT_EQ(depths.size(), 2001u);
  EXPECT_EQ(std::count(depths.begin(), depths.end(), depths.front()), 2001);
  EXPECT_EQ(std::count(heapInUse.begin(), heapInUse.end(), heapInUse.front()), 2001);
}

TEST(ToolFlowStory, ScannerStartedBySlashVRunsMethodTwoOnADirectory) {
  TestMachine tm;
  installDemoLikeTree(tm);
  tm.args = {"/V"};

  tm.perform([&tm] {
    EXPECT_EQ(itemNumber(tm.shell().st.selectedItem), 4);
    EXPECT_EQ(tm.textAt(23, 14, 12), " Scan       ");
    EXPECT_EQ(promptLine(tm), kScanPrompt);
  });
  tm.key(keys::kEsc);  // back into the tree to choose a directory
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kBrowserPrompt); });
  tm.key(keys::kDown).key(keys::kEnter);
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kScanPrompt); });
  tm.keys("2");
  tm.perform([&tm] {
    EXPECT_TRUE(rowHas(tm, 18, "Confirm to Proceed. (Y/N)?"));
    EXPECT_TRUE(tm.children.empty());
  });
  tm.keys("Y");
  tm.perform([&tm] { EXPECT_TRUE(rowHas(tm, 24, "Press any key to resume")); });
  tm.keys(" ");
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), kBrowserPrompt);
    EXPECT_EQ(itemNumber(tm.shell().st.selectedItem), 4);
  });

  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].dosPath, "C:\\QZ\\QZSCAN.EXE");
  EXPECT_EQ(tm.children[0].commandTail, " - C:\\DOS/M2");
}

// A drive named on the command line is the tools' drive: the checker runs on it and the
// submenu's Last report shows the report the checker left in that drive's root.
TEST(ToolFlowStory, DriveArgumentIsTheToolsDriveAndItsReportIsShown) {
  TestMachine tm;
  installDemoLikeTree(tm);
  tm.addDrive('D');
  tm.makeDir("D:\\DATA");
  tm.args = {"d:"};
  tm.onChild = [&tm](const platform::ChildRequest&) {
    tm.writeFile("D:\\QZB.RPT", "QZB report\r\nAll programs unchanged.\r\n");
    return platform::ChildResult{};
  };

  tm.perform([&tm] {
    EXPECT_EQ(tm.textAt(9, 6, 9), "D:\\ (ALL)");
    EXPECT_EQ(tm.textAt(9, 7, 6), "└─DATA");
    EXPECT_EQ(promptLine(tm), kValidatePrompt);
  });
  tm.keys("V ");
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kBrowserPrompt); });
  tm.key(keys::kEnter).keys("L").key(keys::kEnter);
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), "Press a key for the next page, Esc to quit viewing.");
    EXPECT_EQ(rtrim(tm.textAt(4, 4, 40)), "QZB report");
    EXPECT_EQ(rtrim(tm.textAt(4, 5, 40)), "All programs unchanged.");
  });
  tm.key(keys::kEsc);
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), kValidatePrompt);
    EXPECT_EQ(tm.shell().tk.windowDepth, 2);
  });

  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].commandTail, " D:\\");
}

// The off-line backup opened from inside a tool's submenu closes every window and gives up
// the directory list. Leaving it with Esc goes on with the flow where that still makes
// sense: the integrity checker's flow offers the drive bar again (there is no tree left to
// pass back through); the dialog's Esc selects the integrity checker, which ends the
// scanner's flow on the main menu.
TEST(ToolFlowStory, BackupFromInsideTheSubmenuThenEsc) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string promptAfterEsc;
    std::string promptAfterEnter;
  };
  const std::vector<Case> cases = {
      {"integrity checker", {}, kDrivePrompt, kBrowserPrompt},
      {"scanner", {"/V"}, kMainPrompt, kDrivePrompt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    installDemoLikeTree(tm);
    std::filesystem::create_directories(tm.root() / "A");  // a diskette in drive A
    tm.args = c.args;

    tm.key(keys::kAltO).key(keys::kEnter);             // partition C:
    tm.keys("B").key(keys::kEnter).key(keys::kEnter);  // Backup, drive A, diskette in
    tm.perform([&tm] { EXPECT_EQ(promptLine(tm), "Off-line backup of is done."); });
    tm.key(keys::kEnter).key(keys::kEsc);
    tm.perform([&tm, &c] {
      EXPECT_EQ(promptLine(tm), c.promptAfterEsc);
      EXPECT_EQ(tm.shell().tk.windowDepth, 0);
      EXPECT_EQ(itemNumber(tm.shell().st.selectedItem), 1);
      EXPECT_EQ(tm.shell().st.selectionMode, 'T');
    });
    tm.key(keys::kEnter);  // the flow goes on
    tm.perform([&tm, &c] { EXPECT_EQ(promptLine(tm), c.promptAfterEnter); });

    auto r = tm.runShell();
    ASSERT_TRUE(r.scriptExhausted);
    EXPECT_EQ(tm.readFile("A:\\BAK\\QZB.KWD"), tm.readFile("C:\\QZB.KWD"));
  }
}

TEST(ToolFlowStory, WithoutAMouseAltGStartsTheFlowOnce) {
  TestMachine tm;
  tm.config.mouse = false;
  installDemoLikeTree(tm);
  tm.args = {"/0"};

  tm.perform([&tm] {
    EXPECT_EQ(tm.textAt(34, 7, 5), "AltG!");
    EXPECT_EQ(promptLine(tm), kMainPrompt);
  });
  tm.key(keys::kAltG);
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kValidatePrompt); });
  tm.keys("V").keys(" ");
  tm.perform([&tm] {
    EXPECT_EQ(tm.children.size(), 1u);
    EXPECT_EQ(promptLine(tm), kBrowserPrompt);
  });
  tm.key(keys::kEsc);
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), kMainPrompt);
    EXPECT_EQ(tm.textAt(34, 7, 5), "AltG!");
  });
  // A key the main menu does not know leaves the flow where it is: it is not started again.
  tm.keys("x");
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kMainPrompt); });

  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  ASSERT_EQ(tm.children.size(), 1u);
  EXPECT_EQ(tm.children[0].commandTail, " C:\\");
  EXPECT_FALSE(tm.shell().st.goLatch);
}

}  // namespace
}  // namespace qz::test
