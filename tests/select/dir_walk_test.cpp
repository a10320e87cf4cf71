/*
 * Tests the directory search that fills the browser's list, on drives built in the test machine.
 * Each test lays out folders with `tm`, brings the shell up with `up()` (current directory C:\),
 * runs `search`, which calls `searchDirectories` and then `finishTree`, and reads records
 * 1..`dirCount` through `shownList` (tree lines plus name) or `paths` (full paths). The checks
 * cover the tree lines, attribute filtering, when a second search reuses the kept list, the server
 * system tree on network drives, the 500-record and heap limits, the depth limit, a pending key,
 * and the free-space field.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "select/dir_search.hpp"
#include "select_fixture.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Every test here that calls `emptyDriveC` sees on C only what it creates; the others still find
// the shell's QZ folder in C's root.
class DirWalkTest : public SelectTest {
 protected:
  // Drive C without the shell's own folder, so that its root holds only what a test makes.
  void emptyDriveC() { fs::remove_all(tm.hostPath("C:\\QZ")); }
};

TEST_F(DirWalkTest, ExampleTreeComesOutAsATreeInDosOrder) {
  emptyDriveC();
  for (const char* d : {"C:\\DOS", "C:\\TOOLS\\BIN\\X", "C:\\TOOLS\\LIB", "C:\\WORK"})
    tm.makeDir(d);
  tm.writeFile("C:\\DOS\\FORMAT.COM", "x");
  tm.writeFile("C:\\TOOLS\\README.TXT", "x");
  Shell& sh = up();
  // Starting from a directory other than the root lets the test check that the walk puts the
  // current directory back.
  sh.pc.dos.chDir("C:\\TOOLS\\LIB");

  search(sh, 'C');

  // A record that is not the last child of its parent gets "├─", the last one gets "└─", and each
  // open ancestor adds "│ ". For example, BIN is the first of TOOLS' two children, so X under it
  // is drawn as "│ │ └─X".
  const Strings expected{"C:\\ (ALL)", "├─DOS",   "├─TOOLS", "│ ├─BIN",
                         "│ │ └─X",    "│ └─LIB", "└─WORK"};
  EXPECT_EQ(shownList(sh), expected);
  EXPECT_EQ(paths(sh), (Strings{"C:\\ (ALL)", "C:\\DOS", "C:\\TOOLS", "C:\\TOOLS\\BIN",
                                "C:\\TOOLS\\BIN\\X", "C:\\TOOLS\\LIB", "C:\\WORK"}));
  // The counter on row 24, from column 56, counts every record including the root record: 7 here.
  EXPECT_EQ(tm.textAt(56, 24, 22), "Directories found:   7");
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\TOOLS\\LIB");  // the walk ends where it started
  EXPECT_EQ(sh.pc.runtime.ioResult(), 0);

  finishTree(sh);  // the kept list passes through it again
  EXPECT_EQ(shownList(sh), expected);
}

// Once B, the last root child, is reached, its descendants get two spaces instead of "│ " for that
// level, because no later sibling needs the line.
TEST_F(DirWalkTest, LinesCloseBelowTheLastBranchAndReachLaterSiblings) {
  emptyDriveC();
  for (const char* d : {"C:\\A\\A1\\A1A", "C:\\A\\A1\\A1B", "C:\\A\\A2", "C:\\B\\B1\\B1A\\I"}) {
    tm.makeDir(d);
  }
  Shell& sh = up();
  search(sh, 'C');
  EXPECT_EQ(shownList(sh), (Strings{"C:\\ (ALL)", "├─A", "│ ├─A1", "│ │ ├─A1A", "│ │ └─A1B",
                                    "│ └─A2", "└─B", "  └─B1", "    └─B1A", "      └─I"}));
}

TEST_F(DirWalkTest, EmptyRootGivesTheRootRecordAlone) {
  tm.addDrive('D');
  Shell& sh = up();
  search(sh, 'D');
  EXPECT_EQ(shownList(sh), Strings{"D:\\ (ALL)"});
  // The root record carries no tree prefix at all.
  EXPECT_EQ(sh.st.dirList[1]->prefix.str(), "");
}

// Directories with archive, hidden, read-only or system-plus-hidden attributes are all listed in
// name order. A plain file and a hidden system file are both left out.
TEST_F(DirWalkTest, EveryKindOfDirectoryIsListedButNoFile) {
  tm.addDrive('D');
  for (const char* d : {"D:\\ARCH", "D:\\HIDDEN", "D:\\PLAIN", "D:\\RDONLY", "D:\\SYSTEM"}) {
    tm.makeDir(d);
  }
  tm.writeFile("D:\\FILE.TXT", "x");
  tm.writeFile("D:\\HIDFILE.SYS", "x");
  Shell& sh = up();
  auto& dos = sh.pc.dos;
  namespace a = platform::dos_attr;
  ASSERT_EQ(dos.setAttr("D:\\ARCH", a::kArchive), 0);
  ASSERT_EQ(dos.setAttr("D:\\HIDDEN", a::kHidden), 0);
  ASSERT_EQ(dos.setAttr("D:\\RDONLY", a::kReadOnly), 0);
  ASSERT_EQ(dos.setAttr("D:\\SYSTEM", a::kSystem | a::kHidden), 0);
  ASSERT_EQ(dos.setAttr("D:\\HIDFILE.SYS", a::kHidden | a::kSystem), 0);

  search(sh, 'D');
  EXPECT_EQ(shownList(sh),
            (Strings{"D:\\ (ALL)", "├─ARCH", "├─HIDDEN", "├─PLAIN", "├─RDONLY", "└─SYSTEM"}));
}

// The first search counts 3 records: the root, ONE, and the shell's QZ folder, since the drive is
// not emptied here.
TEST_F(DirWalkTest, SameHardDiskKeepsItsListAndDiskettesAreSearchedAgain) {
  tm.makeDir("C:\\ONE");
  fs::create_directories(tm.root() / "A" / "OLD");  // a diskette in drive A
  Shell& sh = up();
  search(sh, 'C');
  ASSERT_EQ(sh.st.dirCount, 3);  // root, ONE, QZ

  tm.makeDir("C:\\TWO");
  // Zeroing `targetFree` and overwriting the field at (45,15) shows that the repeated search of C
  // neither measures the free space again nor redraws it; TWO is also missing from the list.
  sh.st.targetFree = 0;
  writeAt(sh, 45, 15, "unchanged", 7, 0);
  search(sh, 'C');
  EXPECT_EQ(shownList(sh), (Strings{"C:\\ (ALL)", "├─ONE", "└─QZ"}));
  EXPECT_EQ(sh.st.targetFree, 0);                // not measured again
  EXPECT_EQ(tm.textAt(45, 15, 9), "unchanged");  // nor shown

  // Drive A is searched on every call, so NEW appears after it is created.
  search(sh, 'A');
  EXPECT_EQ(shownList(sh), (Strings{"A:\\ (ALL)", "└─OLD"}));
  fs::create_directories(tm.root() / "A" / "NEW");  // another diskette
  search(sh, 'A');
  EXPECT_EQ(shownList(sh), (Strings{"A:\\ (ALL)", "├─NEW", "└─OLD"}));

  search(sh, 'C');  // another root than the last search: searched afresh
  EXPECT_EQ(shownList(sh), (Strings{"C:\\ (ALL)", "├─ONE", "├─QZ", "└─TWO"}));
}

// On the remote drive D, every root folder whose name starts with SYSTEM is dropped, along with
// its subtree: SYSTEM, SYSTEM\MAIL, SYSTEM1 and SYSTEMS. SYS and DATA\SYSTEM are kept. The local
// drive E keeps all of them.
TEST_F(DirWalkTest, ServerSystemTreeOfANetworkDriveIsLeftOut) {
  tm.addDrive('D').remote = true;
  tm.addDrive('E');
  for (char d : {'D', 'E'}) {
    for (const char* p : {"\\DATA\\SYSTEM", "\\SYS", "\\SYSTEM\\MAIL", "\\SYSTEM1", "\\SYSTEMS"}) {
      tm.makeDir(std::string{d, ':'} + p);
    }
  }
  Shell& sh = up();
  search(sh, 'D');
  EXPECT_EQ(paths(sh), (Strings{"D:\\ (ALL)", "D:\\DATA", "D:\\DATA\\SYSTEM", "D:\\SYS"}));
  search(sh, 'E');
  EXPECT_EQ(paths(sh), (Strings{"E:\\ (ALL)", "E:\\DATA", "E:\\DATA\\SYSTEM", "E:\\SYS",
                                "E:\\SYSTEM", "E:\\SYSTEM\\MAIL", "E:\\SYSTEM1", "E:\\SYSTEMS"}));
}

// `isNetworkSystemPath` matches without regard to case, resolves relative names against the
// drive's current directory, and only accepts paths on a remote drive that begin with `\SYSTEM` at
// the root. That is why "SYSTEMS" counts while "D:\SYSTE" and "C:\SYSTEM" do not.
TEST_F(DirWalkTest, NetworkSystemPathsByTheirFullForm) {
  tm.addDrive('D').remote = true;
  tm.makeDir("D:\\DATA");
  Shell& sh = up();
  sh.pc.dos.chDir("D:\\");
  struct Case {
    const char* path;
    bool expected;
  };
  for (const Case& c :
       {Case{"D:\\SYSTEM", true}, Case{"d:\\system\\mail", true}, Case{"SYSTEMS", true},
        Case{"D:\\SYSTE", false}, Case{"D:\\DATA\\SYSTEM", false}, Case{"C:\\SYSTEM", false}}) {
    EXPECT_EQ(isNetworkSystemPath(sh, c.path), c.expected) << c.path;
  }
  sh.pc.dos.chDir("D:\\DATA");
  EXPECT_FALSE(isNetworkSystemPath(sh, "SYSTEM"));
  EXPECT_TRUE(isNetworkSystemPath(sh, "..\\SYSTEM"));
}

// The 10 top folders plus 500 subfolders make 510 directories. The list stops at record 500, which
// holds the marker, so records 1..499 are the root and 498 directories. The counter shows 499, the
// records before the marker.
TEST_F(DirWalkTest, FiveHundredTenDirectoriesListTheFirst499AndAMarker) {
  tm.addDrive('D');
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 50; ++j)
      tm.makeDir("D:\\A" + std::to_string(i) + "\\S" + std::to_string(j));
  }
  Shell& sh = up();
  sh.pc.dos.chDir("C:\\QZ");
  search(sh, 'D');
  ASSERT_EQ(sh.st.dirCount, 500);
  EXPECT_EQ(sh.st.dirList[500]->path.str(), "Too many Dir ...");
  EXPECT_EQ(sh.st.dirList[499]->path.str().substr(0, 4), "D:\\A");
  EXPECT_EQ(tm.textAt(56, 24, 22), "Directories found: 499");
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\QZ");  // the walk ran to its end

  // Freeing returns exactly 500 records' worth of heap, counts the marker, leaves `dirCount` at 0,
  // and nulls every slot.
  const std::size_t before = sh.pc.heap.inUse();
  freeDirList(sh);
  EXPECT_EQ(sh.st.dirCount, 0);
  EXPECT_EQ(before - sh.pc.heap.inUse(), 500 * kDirEntryHeapBytes);
  for (const auto& slot : sh.st.dirList) EXPECT_EQ(slot, nullptr);
}

TEST_F(DirWalkTest, ShortHeapEndsTheListWithAMarkerInItsLastRecord) {
  tm.addDrive('D');
  for (const char* d : {"D:\\A\\A1", "D:\\B", "D:\\C"}) tm.makeDir(d);
  Shell& sh = up();
  auto& heap = sh.pc.heap;
  // Room for three records while the largest free block stays at least 1005 bytes.
  const std::size_t keep = kDirEntryMinFreeBlock + 2 * kDirEntryHeapBytes;
  ASSERT_TRUE(heap.allocate(heap.largestFreeBlock() - keep));
  const std::size_t used = heap.inUse();

  search(sh, 'D');
  // With room for only three records, the third becomes the marker instead of A1, and B and C are
  // never recorded. The marker is drawn under A with A's tree prefix.
  EXPECT_EQ(shownList(sh), (Strings{"D:\\ (ALL)", "└─A", "  └─Too many Dir"}));
  EXPECT_EQ(sh.st.dirList[3]->path.str(), "Too many Dir ...");
  EXPECT_EQ(sh.st.dirList[4], nullptr);
  // The heap grows by exactly three records, and freeing them brings `inUse` back to its earlier
  // value.
  EXPECT_EQ(heap.inUse() - used, 3 * kDirEntryHeapBytes);
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\");

  freeDirList(sh);
  EXPECT_EQ(heap.inUse(), used);
}

// One byte short of the minimum free block is enough to stop even the root record from being
// created.
TEST_F(DirWalkTest, HeapTooShortForTheRootLeavesAnEmptyList) {
  Shell& sh = up();
  auto& heap = sh.pc.heap;
  ASSERT_TRUE(heap.allocate(heap.largestFreeBlock() - (kDirEntryMinFreeBlock - 1)));
  search(sh, 'C');
  EXPECT_EQ(sh.st.dirCount, 0);
  EXPECT_EQ(sh.st.dirList[1], nullptr);
}

TEST_F(DirWalkTest, DirectoriesBelowTwentyLevelsAreNotEntered) {
  tm.addDrive('D');
  std::string path = "D:";
  for (int i = 0; i < 25; ++i) path += "\\N";
  tm.makeDir(path);
  tm.makeDir("D:\\Z");
  Shell& sh = up();
  search(sh, 'D');

  // The chain is cut after 19 levels below the root, while Z, a root child, is still listed after
  // it.
  ASSERT_EQ(sh.st.dirCount, 21);  // the root, 19 levels below it, and Z
  std::string deepest = "D:";
  for (int i = 0; i < 19; ++i) deepest += "\\N";
  EXPECT_EQ(sh.st.dirList[20]->path.str(), deepest);
  // 38 bytes is 19 levels of two characters each, counting the final "└─". The first N is not the
  // last root child because Z follows, so it contributes "│ ". The 17 levels after it are all last
  // children and each contributes two spaces. That gives "│" plus 35 spaces before "└─N".
  EXPECT_EQ(sh.st.dirList[20]->prefix.size(), 38u);
  EXPECT_EQ(shown(sh, 20), "│" + std::string(35, ' ') + "└─N");
  EXPECT_EQ(sh.st.dirList[21]->path.str(), "D:\\Z");
  EXPECT_EQ(shown(sh, 21), "└─Z");
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\");
}

// A key waiting before the search stops the walk right after the root record. The key stays in the
// buffer, and the current directory is restored.
TEST_F(DirWalkTest, PendingKeyEndsTheSearchAndStaysUnread) {
  for (const char* d : {"C:\\A", "C:\\B"}) tm.makeDir(d);
  Shell& sh = up();
  sh.pc.dos.chDir("C:\\QZ");
  sh.pc.keyboard.push(keyFor('w'));
  search(sh, 'C');
  EXPECT_EQ(shownList(sh), Strings{"C:\\ (ALL)"});
  EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\QZ");
  ASSERT_TRUE(keyPending(sh));
  EXPECT_EQ(sh.pc.keyboard.pop(), keyFor('w'));
}

TEST_F(DirWalkTest, FreeSpaceFieldShowsTheDriveAtTheSearch) {
  tm.config.drives['C'].size = 1000000;
  Shell& sh = up();
  // `diskFree(3)` asks about drive C in DOS numbering, where 1 is A. `stored` is the part of the
  // 1,000,000-byte drive already in use, so the expected free figure is the difference.
  const std::int64_t stored = 1000000 - sh.pc.dos.diskFree(3);
  search(sh, 'C');
  EXPECT_EQ(sh.st.targetFree, 1000000 - stored);
  std::string field = std::to_string(1000000 - stored) + " bytes.";
  field.resize(19, ' ');
  EXPECT_EQ(tm.textAt(45, 15, 19), field);
  const int black = sh.tk.roles.black;
  // The field is drawn in the toolkit's black on the panel text background, as a screen attribute
  // of fg + 16 × bg.
  EXPECT_EQ(tm.attrAt(45, 15), black + 16 * sh.st.elementColours.panelText.bg);
}

}  // namespace
}  // namespace qz::test
