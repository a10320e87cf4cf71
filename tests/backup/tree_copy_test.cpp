// Copying one directory's signature file to the floppy's BAK tree and back.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "select/tree_copy.hpp"
#include "support/test_machine.hpp"
#include "ui/input.hpp"

namespace qz {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh TestMachine through the fixture, so files written or permissions removed
// in one test never reach another.
class TreeCopy : public ::testing::Test {
 protected:
  // Creating the host folder A under tm.root() is what puts a diskette in drive A; BAK is made
  // here because the copy itself only adds the directory below it.
  void SetUp() override {
    // A diskette in drive A whose BAK mirror of the root the walk has already made.
    fs::create_directories(tm.root() / "A" / "BAK");
    // C:\DOS is the one partition directory every test backs up from or restores into.
    tm.makeDir("C:\\DOS");
  }

  // Runs the copy for one directory as the walk does: directory current, walkDir set.
  test::RunResult copyIn(const std::string& dir, char mode) {
    // Mode 'B' copies from the partition into the floppy's BAK tree and 'R' copies back;
    // floppyPath and partitionRoot are the two roots the copy maps walkDir between.
    return tm.run([&](Shell& sh) {
      sh.st.selectionMode = mode;
      sh.st.floppyPath = "A:\\";
      sh.st.partitionRoot = "C:\\";
      sh.pc.dos.chDir(dir);
      // walkDir is read back from DOS after chDir instead of being copied from dir, so it holds
      // the path in the form DOS reports it.
      sh.st.walkDir = sh.pc.dos.getDir(0);
      copySignatureFile(sh);
    });
  }

  // Row 24 is the prompt line; substr(1, 60) drops the first column and keeps 60 characters.
  std::string prompt() { return tm.rowText(24).substr(1, 60); }

  test::TestMachine tm;
};

TEST_F(TreeCopy, BackupCreatesTheMirrorAndCopiesTheFile) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "signatures of DOS");
  copyIn("C:\\DOS", 'B');
  EXPECT_EQ(tm.readFile("A:\\BAK\\DOS\\QZB.KWD"), "signatures of DOS");
  // rfind(text, 0) == 0 is a starts-with test: the message begins in column 2, after one blank.
  EXPECT_EQ(tm.rowText(24).rfind(" Writing A:\\BAK\\DOS\\QZB.KWD", 0), 0u);
  EXPECT_FALSE(tm.shell().st.copyStopped);
}

TEST_F(TreeCopy, BackupOfADirectoryWithoutFileStillMirrorsIt) {
  copyIn("C:\\DOS", 'B');
  EXPECT_TRUE(fs::is_directory(tm.root() / "A" / "BAK" / "DOS"));
  EXPECT_EQ(tm.rowText(24).rfind(" Creating A:\\BAK\\DOS ", 0), 0u);
}

// The older target is longer than the new file, so any bytes left past "new" would show a copy
// written over the old one in place.
TEST_F(TreeCopy, SecondBackupReplacesTheCopyWithoutCreating) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "new");
  tm.writeFile("A:\\BAK\\DOS\\QZB.KWD", "old and longer");
  copyIn("C:\\DOS", 'B');
  EXPECT_EQ(tm.readFile("A:\\BAK\\DOS\\QZB.KWD"), "new");
  EXPECT_EQ(tm.rowText(24).find("Creating"), std::string::npos);
  EXPECT_FALSE(tm.exists("A:\\BAK\\DOS\\QZBCOPY.$$$"));
}

// Only QZB.KWD is looked for: MYSIGS.KWD is not copied, and with no QZB.KWD present no signature
// file reaches the mirror.
TEST_F(TreeCopy, OnlyTheDefaultNameIsCopied) {
  tm.writeFile("C:\\DOS\\MYSIGS.KWD", "other name");
  copyIn("C:\\DOS", 'B');
  EXPECT_FALSE(tm.exists("A:\\BAK\\DOS\\MYSIGS.KWD"));
  EXPECT_FALSE(tm.exists("A:\\BAK\\DOS\\QZB.KWD"));
}

// Taking owner_write off the host file makes it read-only to the program; a backup then passes it
// over without copying.
TEST_F(TreeCopy, ReadOnlySignatureFileIsPassedOver) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "locked");
  fs::permissions(tm.hostPath("C:\\DOS\\QZB.KWD"), fs::perms::owner_write,
                  fs::perm_options::remove);
  copyIn("C:\\DOS", 'B');
  EXPECT_FALSE(tm.exists("A:\\BAK\\DOS\\QZB.KWD"));
}

TEST_F(TreeCopy, ReadOnlySignatureFileIsNotRestored) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "current");
  tm.writeFile("A:\\BAK\\DOS\\QZB.KWD", "locked");
  fs::permissions(tm.hostPath("A:\\BAK\\DOS\\QZB.KWD"), fs::perms::owner_write,
                  fs::perm_options::remove);
  // For a restore the walk's current directory is inside the BAK mirror; the file is skipped and
  // copyStopped stays false, so the walk goes on.
  copyIn("A:\\BAK\\DOS", 'R');
  EXPECT_EQ(tm.readFile("C:\\DOS\\QZB.KWD"), "current");
  EXPECT_FALSE(tm.shell().st.copyStopped);
}

// The new copy is written under a name of its own before it replaces the target; a file of
// the user's that happens to have that name is left alone.
TEST_F(TreeCopy, AFileWithTheCopysWorkingNameIsLeftAlone) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "damaged");
  tm.writeFile("C:\\DOS\\QZBCOPY.$$$", "user data");
  tm.writeFile("A:\\BAK\\DOS\\QZB.KWD", "good");
  copyIn("A:\\BAK\\DOS", 'R');
  EXPECT_EQ(tm.readFile("C:\\DOS\\QZB.KWD"), "good");
  EXPECT_EQ(tm.readFile("C:\\DOS\\QZBCOPY.$$$"), "user data");
  // Two entries, QZB.KWD and the user's file, show that no other working file was left behind.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(tm.root() / "C" / "DOS"), fs::directory_iterator()), 2);
}

// 100 KiB of bytes cycling with period 251, so a chunk dropped, repeated or misplaced changes the
// content the test compares.
TEST_F(TreeCopy, FileLargerThanTheBufferIsCopiedWhole) {
  std::string big(100 * 1024, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  tm.writeFile("C:\\DOS\\QZB.KWD", big);
  copyIn("C:\\DOS", 'B');
  EXPECT_EQ(tm.readFile("A:\\BAK\\DOS\\QZB.KWD"), big);
}

TEST_F(TreeCopy, WriteProtectedDisketteStopsAndKeepsThePreviousCopy) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "new");
  tm.writeFile("A:\\BAK\\DOS\\QZB.KWD", "previous");
  // Removing write permission on A, BAK and DOS makes the whole diskette unwritable, including the
  // existing copy.
  for (auto p : {tm.root() / "A", tm.root() / "A" / "BAK", tm.root() / "A" / "BAK" / "DOS"})
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  tm.key(keys::kEnter).key(keys::kEsc);  // other keys are ignored until Esc
  auto r = copyIn("C:\\DOS", 'B');
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_TRUE(tm.shell().st.copyStopped);
  EXPECT_EQ(tm.rowText(24).rfind(
                " Disk is write protected, full or not formated. Restart this backup.", 0),
            0u);
  // The previous copy is left intact when the write fails.
  EXPECT_EQ(tm.readFile("A:\\BAK\\DOS\\QZB.KWD"), "previous");
}

TEST_F(TreeCopy, EscThenNoContinuesTheCopy) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "sigs");
  // The Esc interrupts the copy and the untimed "n" answers the suspend question; windowDepth 0
  // shows the question window was closed before the copy went on.
  tm.at(0).key(keys::kEsc).untimed().keys("n");
  copyIn("C:\\DOS", 'B');
  EXPECT_FALSE(tm.shell().st.copyStopped);
  EXPECT_EQ(tm.readFile("A:\\BAK\\DOS\\QZB.KWD"), "sigs");
  EXPECT_EQ(tm.shell().tk.windowDepth, 0);
}

// Answering "y" stops the copy before anything is written and leaves the question window open, so
// windowDepth is 1 and row 18 still shows it.
TEST_F(TreeCopy, EscThenYesStopsWithTheQuestionOpen) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "sigs");
  tm.at(0).key(keys::kEsc).untimed().keys("y");
  copyIn("C:\\DOS", 'B');
  EXPECT_TRUE(tm.shell().st.copyStopped);
  EXPECT_FALSE(tm.exists("A:\\BAK\\DOS\\QZB.KWD"));
  EXPECT_EQ(tm.shell().tk.windowDepth, 1);
  EXPECT_NE(tm.rowText(18).find("Suspend operation. (Y/N)?"), std::string::npos);
}

TEST_F(TreeCopy, RestoreReplacesTheFileOnThePartition) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "damaged");
  tm.writeFile("A:\\BAK\\DOS\\QZB.KWD", "good");
  copyIn("A:\\BAK\\DOS", 'R');
  EXPECT_EQ(tm.readFile("C:\\DOS\\QZB.KWD"), "good");
  EXPECT_EQ(tm.rowText(24).rfind(" Restoring C:\\DOS\\QZB.KWD", 0), 0u);
}

// The BAK root itself maps to the partition root, here C:\.
TEST_F(TreeCopy, RestoreOfTheBakRootGoesToThePartitionRoot) {
  tm.writeFile("A:\\BAK\\QZB.KWD", "root sigs");
  copyIn("A:\\BAK", 'R');
  EXPECT_EQ(tm.readFile("C:\\QZB.KWD"), "root sigs");
}

// A mirror directory with no counterpart on the partition is skipped: nothing is created and the
// walk is not stopped.
TEST_F(TreeCopy, RestoreNeverCreatesMissingDirectories) {
  tm.writeFile("A:\\BAK\\GONE\\QZB.KWD", "orphan");
  copyIn("A:\\BAK\\GONE", 'R');
  EXPECT_FALSE(tm.exists("C:\\GONE"));
  EXPECT_FALSE(tm.shell().st.copyStopped);
}

}  // namespace
}  // namespace qz
