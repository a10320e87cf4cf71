// Stories of the main menu's other roads, from the real start-up to the end of the run:
// the off-line backup, the viewer, a resident virus, a monochrome screen.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow_fixture.hpp"
#include "panel/memory_scan.hpp"

namespace qz::test {
namespace {

TEST(MenuStory, BackupToDisketteThenTheNextDriveChangeIsForTheTools) {
  TestMachine tm;
  installDemoLikeTree(tm);
  tm.args = {"/0"};

  tm.key(keys::kAltO);
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), "Select the drive to backup or restore. Press ENTER when done.");
  });
  tm.key(keys::kEnter);  // partition C:
  tm.perform(
      [&tm] { EXPECT_EQ(promptLine(tm), "Backup a partition signature's tree to floppy."); });
  tm.key(keys::kEnter);  // Backup
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), "Select target drive. Press A or B."); });
  tm.key(keys::kEnter);  // drive A
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), "Insert a formatted diskette in drive A and press ENTER to backup.");
  });
  tm.key(keys::kEnter);  // no diskette yet: refused, asked again
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), "Insert a formatted diskette in drive A and press ENTER to backup.");
    EXPECT_FALSE(tm.exists("A:\\BAK"));
    std::filesystem::create_directories(tm.root() / "A");  // the diskette goes in
  });
  tm.key(keys::kEnter);
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), "Off-line backup of is done."); });
  tm.key(keys::kEnter);
  tm.perform(
      [&tm] { EXPECT_EQ(promptLine(tm), "Backup a partition signature's tree to floppy."); });
  tm.key(keys::kEsc);
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), kMainPrompt);
    EXPECT_EQ(tm.shell().tk.windowDepth, 0);
  });
  tm.key(ctrlKey('a'));  // the next drive change from the main menu
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), kDrivePrompt);
    EXPECT_EQ(tm.textAt(3, 3, 9), " A:    C:");
    EXPECT_EQ(tm.attrAt(4, 3), tm.shell().st.elementColours.driveCursor.fg +
                                   16 * tm.shell().st.elementColours.driveCursor.bg);
  });
  tm.key(keys::kEnter);  // A: accepted; the main menu goes on with the tools' drive A
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), kMainPrompt);
    EXPECT_EQ(tm.shell().st.driveLetter, 'A');
  });
  tm.key(keys::kEnter).key(keys::kEnter);  // the flow on A: shows the backup tree
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), kBrowserPrompt);
    EXPECT_EQ(tm.textAt(9, 6, 9), "A:\\ (ALL)");
    EXPECT_EQ(tm.textAt(9, 7, 5), "└─BAK");
  });

  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  for (const char* dir : {"", "\\DOS", "\\TOOLS", "\\TOOLS\\UTIL\\DISK", "\\WORK\\BUDGET"}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(tm.readFile(std::string("A:\\BAK") + dir + "\\QZB.KWD"),
              tm.readFile(std::string("C:") + dir + "\\QZB.KWD"));
  }
  EXPECT_TRUE(tm.exists("A:\\BAK\\WORK"));
  EXPECT_FALSE(tm.exists("A:\\BAK\\WORK\\QZB.KWD"));
  EXPECT_FALSE(tm.exists("A:\\BAK\\DOS\\README.TXT"));
}

TEST(MenuStory, AutoexecInTheViewerLeavesTheMainMenuAsItWas) {
  TestMachine tm;
  installDemoLikeTree(tm);
  tm.args = {"/0"};
  std::array<std::uint8_t, 4000> before{}, after{};

  tm.perform([&] { before = screenBytes(tm); });
  tm.key(keys::kAltA);
  tm.perform([&tm] {
    EXPECT_EQ(promptLine(tm), "C:\\AUTOEXEC.BAT");
    EXPECT_EQ(rtrim(tm.textAt(4, 4, 40)), "@ECHO OFF");
    EXPECT_EQ(rtrim(tm.textAt(4, 7, 40)), "C:\\QZ\\QZB.EXE C:\\ DAILY");
  });
  tm.key(keys::kEsc);
  tm.perform([&] {
    after = screenBytes(tm);
    EXPECT_EQ(tm.shell().tk.windowDepth, 0);
    const auto w = tm.pc().kit.currentWindow();
    EXPECT_EQ(w.left, 1);
    EXPECT_EQ(w.top, 1);
    EXPECT_EQ(w.right, 80);
    EXPECT_EQ(w.bottom, 25);
  });
  tm.key(keys::kEnter);  // the main menu still works: the tools' flow starts
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kDrivePrompt); });

  auto r = tm.runShell();
  ASSERT_TRUE(r.scriptExhausted);
  EXPECT_EQ(after, before);
}

// A resident virus found by the panel's memory scans: reported on the panel, help on F1
// goes to the DIR-2 topic, and the run ends with exit code 1.
TEST(MenuStory, ResidentVirusIsReportedAndTheRunEndsWithCodeOne) {
  struct Case {
    const char* name;
    std::uint8_t dosMajor, dosMinor;
    VirusPattern pattern;
    std::uint32_t offset;
    const char* warning;
  };
  const std::vector<Case> cases = {
      {"DIR-2 under DOS 4.01", 4, 1, kDir2Pattern, 0x1F000, " DIR-2 in memory ! "},
      {"1963 under DOS 6.22", 6, 22, kVirus1963Pattern, 0x20000 + 0xFFF7, "  1963 in memory!  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine tm;
    installDemoLikeTree(tm);
    tm.config.dosMajor = c.dosMajor;
    tm.config.dosMinor = c.dosMinor;
    std::string memory(192 * 1024, '\0');
    memory[c.offset] = static_cast<char>(c.pattern[0] ^ kPatternMask);
    for (std::size_t i = 1; i < 5; ++i) memory[c.offset + i] = static_cast<char>(c.pattern[i]);
    const auto image = tm.root() / "lowmem.bin";
    std::ofstream(image, std::ios::binary).write(memory.data(), static_cast<long>(memory.size()));
    tm.config.lowMemory = image;
    tm.args = {"/0"};

    tm.perform([&tm, &c] {
      EXPECT_EQ(tm.textAt(47, 20, 19), c.warning);
      EXPECT_EQ(promptLine(tm), kMainPrompt);
    });
    tm.key(keys::kF1);
    tm.perform([&tm] {
      ASSERT_EQ(tm.children.size(), 1u);
      EXPECT_EQ(tm.children[0].dosPath, "C:\\QZ\\QZHELP.EXE");
      EXPECT_EQ(tm.children[0].commandTail, "DIR-2/Q/P /M=C:\\QZ\\QZHELP.H!");
      EXPECT_EQ(promptLine(tm), kMainPrompt);
    });
    tm.key(keys::kEsc).keys("Y");

    auto r = tm.runShell();
    ASSERT_TRUE(r.halted);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(farewellShown(tm));
  }
}

TEST(MenuStory, MonochromeScreenRunsTheFlowAndQuits) {
  TestMachine tm;
  tm.config.video = platform::Adapter::Mda;
  installDemoLikeTree(tm);

  tm.perform([&tm] {
    EXPECT_EQ(tm.pc().video.mode(), 7);
    EXPECT_TRUE(mainScreenUp(tm));
    EXPECT_EQ(promptLine(tm), kValidatePrompt);
    EXPECT_EQ(tm.attrAt(7, 14), 0x70);  // the highlighted entry, black on light grey
    EXPECT_EQ(tm.attrAt(7, 15), 0x07);
  });
  tm.keys("V").keys(" ");
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kBrowserPrompt); });
  tm.key(keys::kEsc);
  tm.perform([&tm] { EXPECT_EQ(promptLine(tm), kMainPrompt); });
  tm.keys("Q").keys("Y");

  auto r = tm.runShell();
  ASSERT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(farewellShown(tm));
  EXPECT_EQ(tm.children.size(), 1u);
}

}  // namespace
}  // namespace qz::test
