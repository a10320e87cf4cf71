#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "select/dir_search.hpp"
#include "select_fixture.hpp"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// Backup and restore walks: every directory of the tree is handed to the signature copy.
class CopyWalkTest : public SelectTest {
 protected:
  Shell& upForBackup() {
    fs::create_directories(tm.root() / "A");  // a diskette in drive A
    Shell& sh = up();
    sh.st.selectionMode = 'B';
    sh.st.floppyPath = "A:\\";
    sh.st.partitionRoot = "C:\\";
    sh.st.searchRoot = "C:\\";
    sh.st.driveSpec = "C:";
    sh.st.copyStopped = false;
    return sh;
  }
};

TEST_F(CopyWalkTest, BackupVisitsEveryDirectoryAndListsNothing) {
  for (const char* f : {"C:\\QZB.KWD", "C:\\DOS\\QZB.KWD", "C:\\TOOLS\\BIN\\QZB.KWD"}) {
    tm.writeFile(f, std::string("sig of ") + f);
  }
  tm.makeDir("C:\\TOOLS\\LIB");
  Shell& sh = upForBackup();
  sh.pc.dos.chDir("C:\\QZ");
  const RunResult r = tm.run([](Shell& s) { searchDirectories(s); });
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_FALSE(sh.st.copyStopped);
  EXPECT_EQ(tm.readFile("A:\\BAK\\QZB.KWD"), "sig of C:\\QZB.KWD");
  EXPECT_EQ(tm.readFile("A:\\BAK\\DOS\\QZB.KWD"), "sig of C:\\DOS\\QZB.KWD");
  EXPECT_EQ(tm.readFile("A:\\BAK\\TOOLS\\BIN\\QZB.KWD"), "sig of C:\\TOOLS\\BIN\\QZB.KWD");
  EXPECT_TRUE(tm.exists("A:\\BAK\\TOOLS\\LIB"));
  EXPECT_EQ(sh.st.dirCount, 0);
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\QZ");
}

// A key between two directories ends the walk; the copy is then not complete, so the
// caller must not report it as done.
TEST_F(CopyWalkTest, KeyBetweenDirectoriesStopsTheCopy) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "sig");
  Shell& sh = upForBackup();
  sh.pc.keyboard.push(keyFor('w'));
  tm.run([](Shell& s) { searchDirectories(s); });
  EXPECT_TRUE(sh.st.copyStopped);
  EXPECT_FALSE(tm.exists("A:\\BAK\\DOS\\QZB.KWD"));
  EXPECT_EQ(sh.pc.keyboard.pop(), keyFor('w'));  // left for the next prompt
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\");
}

// A search root that cannot be entered is never replaced by the current directory.
TEST_F(CopyWalkTest, RestoreFromAMissingBackupTreeCopiesNothing) {
  tm.writeFile("C:\\DOS\\QZB.KWD", "current");
  Shell& sh = upForBackup();
  sh.st.selectionMode = 'R';
  sh.st.searchRoot = "A:\\BAK";
  sh.st.walkDir = "before";
  sh.pc.dos.chDir("C:\\DOS");
  tm.run([](Shell& s) { searchDirectories(s); });
  EXPECT_TRUE(sh.st.copyStopped);
  EXPECT_EQ(sh.st.walkDir.str(), "before");
  EXPECT_EQ(tm.readFile("C:\\DOS\\QZB.KWD"), "current");
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\DOS");
  EXPECT_EQ(sh.pc.runtime.ioResult(), 0);
}

}  // namespace
}  // namespace qz::test
