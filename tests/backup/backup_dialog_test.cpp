// The off-line backup and restore dialog, driven as a user drives it.

#include <gtest/gtest.h>

#include <filesystem>

#include "backup/backup_dialog.hpp"
#include "select/drive_bar.hpp"
#include "submenus/submenu_fixture.hpp"
#include "ui/input.hpp"

namespace qz {
namespace {

namespace fs = std::filesystem;

class BackupDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    tm.makeDir("C:\\DOS");
    tm.makeDir("C:\\TOOLS\\BIN");
    tm.writeFile("C:\\DOS\\QZB.KWD", "dos sigs");
    tm.writeFile("C:\\TOOLS\\BIN\\QZB.KWD", "bin sigs");
  }
  void insertDiskette() { fs::create_directories(tm.root() / "A"); }
  test::RunResult runDialog() {
    test::bringUpShellState(tm);
    return tm.run([](Shell& sh) { offlineBackupDialog(sh); });
  }
  std::string prompt() {
    std::string row = tm.rowText(24).substr(1);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }

  test::TestMachine tm;
};

TEST_F(BackupDialog, BackupMirrorsTheWholeTreeWithFilesWhereThePartitionHasThem) {
  insertDiskette();
  tm.key(keys::kEnter).keys("b").key(keys::kEnter).key(keys::kEnter);
  auto r = runDialog();
  EXPECT_TRUE(r.scriptExhausted);
  EXPECT_EQ(prompt(), "Off-line backup of is done.");
  EXPECT_EQ(tm.readFile("A:\\BAK\\DOS\\QZB.KWD"), "dos sigs");
  EXPECT_EQ(tm.readFile("A:\\BAK\\TOOLS\\BIN\\QZB.KWD"), "bin sigs");
  EXPECT_TRUE(fs::is_directory(tm.root() / "A" / "BAK" / "TOOLS"));
  EXPECT_FALSE(tm.exists("A:\\BAK\\TOOLS\\QZB.KWD"));
  EXPECT_EQ(tm.shell().st.dirCount, 0);
}

TEST_F(BackupDialog, NoDisketteThenInsertedRetries) {
  tm.key(keys::kEnter).keys("b").key(keys::kEnter).key(keys::kEnter);
  tm.perform([this] { insertDiskette(); }).key(keys::kEnter);
  auto r = runDialog();
  EXPECT_TRUE(r.scriptExhausted);
  EXPECT_EQ(tm.readFile("A:\\BAK\\DOS\\QZB.KWD"), "dos sigs");
}

TEST_F(BackupDialog, NoDisketteShowsTheMessage) {
  tm.key(keys::kEnter).keys("b").key(keys::kEnter).key(keys::kEnter);
  runDialog();
  EXPECT_EQ(prompt(), "Insert a formatted diskette in drive A and press ENTER to backup.");
  EXPECT_GE(tm.toneCount(600), 1);  // the beep of the refusal
}

TEST_F(BackupDialog, RestoreWithoutBakIsRefused) {
  insertDiskette();
  tm.key(keys::kEnter).keys("r").key(keys::kEnter).key(keys::kEnter);
  runDialog();
  EXPECT_EQ(prompt(), "Insert the backup diskette in drive A and press ENTER to proceed.");
}

TEST_F(BackupDialog, RestoreThenBackupInOneVisitWorkOnTheSamePartition) {
  insertDiskette();
  tm.writeFile("A:\\BAK\\DOS\\QZB.KWD", "saved dos sigs");
  tm.writeFile("C:\\DOS\\QZB.KWD", "damaged");
  tm.key(keys::kEnter).keys("r").key(keys::kEnter).key(keys::kEnter);  // restore
  tm.keys(" ");                                                        // after the message
  tm.keys("b").key(keys::kEnter).key(keys::kEnter);                    // backup
  auto r = runDialog();
  EXPECT_TRUE(r.scriptExhausted);
  EXPECT_EQ(tm.readFile("C:\\DOS\\QZB.KWD"), "saved dos sigs");
  EXPECT_EQ(tm.readFile("A:\\BAK\\TOOLS\\BIN\\QZB.KWD"), "bin sigs");
  EXPECT_EQ(prompt(), "Off-line backup of is done.");
}

// Esc while the first signature file is being copied, then Y: the walk closes every window
// and the dialog shows no completion message before it waits for a key.
TEST_F(BackupDialog, EscThenYesStopsTheBackupWithAllWindowsClosed) {
  insertDiskette();
  tm.writeFile("C:\\QZB.KWD", "root sigs");
  tm.key(keys::kEnter).keys("b").key(keys::kEnter);
  // Enter at the insert prompt with Esc already typed behind it.
  tm.perform([this] {
    tm.pc().keyboard.push(keys::kEnter);
    tm.pc().keyboard.push(keys::kEsc);
  });
  tm.keys("y");
  auto r = runDialog();
  EXPECT_TRUE(r.scriptExhausted);  // waiting for the key after the stopped copy
  EXPECT_TRUE(tm.shell().st.copyStopped);
  EXPECT_EQ(tm.shell().tk.windowDepth, 0);
  EXPECT_NE(prompt(), "Off-line backup of is done.");
  EXPECT_FALSE(tm.exists("A:\\BAK\\QZB.KWD"));
  EXPECT_FALSE(tm.exists("A:\\BAK\\DOS"));
}

// A write-protected diskette: the message until Esc (other keys are ignored), the previous
// copy kept, and after Esc the walk has closed every window; no completion message.
TEST(BackupDialogWriteProtected, MessageUntilEscThenAllWindowsClosed) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc);
    test::TestMachine tm;
    tm.makeDir("C:\\DOS");
    tm.writeFile("C:\\DOS\\QZB.KWD", "new");
    tm.writeFile("A:\\BAK\\DOS\\QZB.KWD", "previous");
    for (auto p : {tm.root() / "A", tm.root() / "A" / "BAK", tm.root() / "A" / "BAK" / "DOS"})
      fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    test::bringUpShellState(tm);
    tm.key(keys::kEnter).keys("b").key(keys::kEnter).key(keys::kEnter).key(keys::kEnter);
    if (esc) tm.key(keys::kEsc);
    auto r = tm.run([](Shell& sh) { offlineBackupDialog(sh); });
    EXPECT_TRUE(r.scriptExhausted);
    EXPECT_TRUE(tm.shell().st.copyStopped);
    EXPECT_EQ(tm.readFile("A:\\BAK\\DOS\\QZB.KWD"), "previous");
    const std::string message =
        "Disk is write protected, full or not formated. Restart this backup.";
    if (!esc) {
      EXPECT_EQ(tm.textAt(2, 24, static_cast<int>(message.size())), message);
      EXPECT_EQ(tm.shell().tk.windowDepth, 2);  // choice and floppy windows
    } else {
      EXPECT_EQ(tm.shell().tk.windowDepth, 0);
      EXPECT_EQ(tm.rowText(24).find("is done."), std::string::npos);
    }
  }
}

TEST_F(BackupDialog, EscInTheChoiceLeavesWithItemOne) {
  tm.key(keys::kEnter).key(keys::kEsc);
  tm.shell().st.selectedItem = menuItemNumbered(4);
  auto r = runDialog();
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(itemNumber(tm.shell().st.selectedItem), 1);
  EXPECT_EQ(tm.shell().st.selectionMode, 'T');
  EXPECT_EQ(tm.shell().tk.windowDepth, 0);
}

// The dialog gives up the directory list and its heap, so the next tool-mode selection of
// the same hard disk searches again.
TEST_F(BackupDialog, AfterTheDialogTheDirectoryListIsEmpty) {
  test::bringUpShellState(tm);
  std::size_t freeBefore = 0;
  tm.run([&](Shell& sh) {
    freeBefore = sh.pc.heap.largestFreeBlock();
    sh.st.selectionMode = 'T';
    selectDrive(sh, StartAction::AcceptAtOnce);
  });
  ASSERT_EQ(tm.shell().st.dirCount, 5);  // C:\, DOS, QZ, TOOLS, BIN
  tm.key(keys::kEnter).key(keys::kEsc);
  auto r = tm.run([](Shell& sh) { offlineBackupDialog(sh); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(tm.shell().st.dirCount, 0);
  for (const auto& slot : tm.shell().st.dirList) EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(tm.pc().heap.largestFreeBlock(), freeBefore);
  tm.run([](Shell& sh) { selectDrive(sh, StartAction::AcceptAtOnce); });
  EXPECT_EQ(tm.shell().st.dirCount, 5);
}

TEST_F(BackupDialog, UpAndDownOnlyMoveTheHighlight) {
  tm.key(keys::kEnter).key(keys::kDown);
  runDialog();
  EXPECT_EQ(prompt(), "Restore signature's tree from floppy to a partition.");
  EXPECT_EQ(tm.shell().tk.windowDepth, 1);
}

TEST_F(BackupDialog, AClickOutsideTheFloppyWindowActsLikeEnter) {
  insertDiskette();
  tm.key(keys::kEnter).keys("b").key(keys::kDown).click(60, 12);
  runDialog();
  EXPECT_EQ(prompt(), "Insert a formatted diskette in drive B and press ENTER to backup.");
}

}  // namespace
}  // namespace qz
