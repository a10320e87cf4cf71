/*
 * Tests the free-space field at (45,15), 19 columns wide. A tool-mode search measures the target
 * drive and stores the figure in `targetFree`. Around a tool run, `targetFreeBefore` keeps the
 * earlier figure, and `reportLostSpace` measures again: it shows "Lost N bytes." when space
 * shrank, and the new figure otherwise. Only drives up to E with a positive figure are shown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chrome/launcher.hpp"
#include "select/dir_search.hpp"
#include "select/drive_bar.hpp"
#include "select_fixture.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

// `resize` both pads and truncates, so the result always fills the 19-column field exactly.
std::string field(const std::string& text) {
  std::string s = text;
  s.resize(19, ' ');
  return s;
}

class FreeSpaceTest : public SelectTest {};

TEST_F(FreeSpaceTest, ToolRunThatTakes1024BytesIsReportedAsLost) {
  tm.config.drives['C'].size = 2000000;
  tm.writeFile("C:\\QZ\\QZB.EXE", "tool");
  Shell& sh = up();
  sh.st.programDir = "C:\\QZ\\";
  sh.st.startDir = "C:\\";
  tm.run([](Shell& s) { selectDrive(s, StartAction::AcceptAtOnce); });
  const std::int32_t before = sh.st.targetFree;
  ASSERT_GT(before, 0);
  EXPECT_EQ(tm.textAt(45, 15, 19), field(std::to_string(before) + " bytes."));

  // The tool writes its report; the user reads its last screen and presses a key.
  tm.onChild = [this](const platform::ChildRequest&) {
    tm.writeFile("C:\\QZ\\QZB.RPT", std::string(1024, 'r'));
    return platform::ChildResult{};
  };
  tm.key(keys::kEnter);
  auto toolRound = [](Shell& s) {
    runTool(s, "C:\\", "QZB.EXE");
    pressAnyKeyToResume(s);
    reportLostSpace(s);
  };
  tm.run(toolRound);
  ASSERT_EQ(tm.children.size(), 1u);
  // `targetFreeBefore` keeps the figure measured before the run, and the report of 1024 bytes is
  // the difference from that figure.
  EXPECT_EQ(sh.st.targetFreeBefore, before);
  EXPECT_EQ(tm.textAt(45, 15, 19), field("Lost 1024 bytes."));

  // The next run gives the space back: the new figure is shown.
  tm.onChild = [this](const platform::ChildRequest&) {
    std::filesystem::remove(tm.hostPath("C:\\QZ\\QZB.RPT"));
    return platform::ChildResult{};
  };
  tm.key(keys::kEnter);
  tm.run(toolRound);
  // With the report removed, the free space equals the earlier figure again, so the plain figure
  // comes back instead of a loss.
  EXPECT_EQ(sh.st.targetFree, before);
  EXPECT_EQ(tm.textAt(45, 15, 19), field(std::to_string(before) + " bytes."));
}

TEST_F(FreeSpaceTest, OnlyDrivesUpToEWithAPositiveFigureAreShown) {
  tm.addDrive('E').size = 50000;
  tm.addDrive('F').size = 50000;
  Shell& sh = up();
  struct Case {
    const char* drive;
    bool shown;
  };
  for (const Case& c :
       {Case{"E:", true}, Case{"F:", false}, Case{"A:", false}, Case{"Q:", false}}) {
    SCOPED_TRACE(c.drive);
    sh.st.driveSpec = c.drive;
    // The drives have 50,000 bytes, so a previous figure of 60,000 reports a loss of 10,000 on E.
    // F lies past E, A has no figure, and Q does not exist, so all three leave the field blank and
    // `targetFree` at zero or below.
    sh.st.targetFreeBefore = 60000;  // more than there is: a loss, where a figure exists
    writeFreeSpaceField(sh, "old text");
    reportLostSpace(sh);
    if (c.shown) {
      EXPECT_EQ(sh.st.targetFree, 50000);
      EXPECT_EQ(tm.textAt(45, 15, 19), field("Lost 10000 bytes."));
    } else {
      EXPECT_LE(sh.st.targetFree, 0);
      EXPECT_EQ(tm.textAt(45, 15, 19), field(""));
    }
    EXPECT_EQ(sh.pc.runtime.ioResult(), 0);
  }
}

}  // namespace
}  // namespace qz::test
