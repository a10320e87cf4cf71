// Find first / find next over a temporary folder: masks, order, "." and "..", and the
// listing cache against changes made on the host.

#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos_fixture.hpp"
#include "platform/dos/dos_datetime.hpp"

namespace qz::platform::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class DosFind : public DosTest {
 protected:
  void SetUp() override {
    if (!supportsUserXattrs(host("C"))) GTEST_SKIP() << "no user extended attributes here";
    put("C/normal.txt", "12345");
    put("C/RO.TXT");
    fs::permissions(host("C/RO.TXT"), fs::perms::owner_read | fs::perms::group_read);
    put("C/HIDDEN.TXT");
    setXattr("C/HIDDEN.TXT", std::string("0x22\0", 5));  // with the trailing NUL
    put("C/SYSTEM.SYS");
    setXattr("C/SYSTEM.SYS", "0x4");  // archive bit clear
    put("C/SUBDIR/X.TXT");
    fs::create_directory(host("C/HIDSUB"));
    setXattr("C/HIDSUB", "0x12");
  }

  void setXattr(std::string_view rel, const std::string& value) {
    ASSERT_EQ(::setxattr(host(rel).c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0);
  }
};

TEST_F(DosFind, AttributeMasksSelectEntries) {
  const std::pair<std::uint8_t, Names> cases[] = {
      {0x00, {"NORMAL.TXT", "RO.TXT"}},
      {0x01, {"NORMAL.TXT", "RO.TXT"}},
      {0x20, {"NORMAL.TXT", "RO.TXT"}},
      {0x02, {"HIDDEN.TXT", "NORMAL.TXT", "RO.TXT"}},
      {0x04, {"NORMAL.TXT", "RO.TXT", "SYSTEM.SYS"}},
      {0x10, {"NORMAL.TXT", "RO.TXT", "SUBDIR"}},
      {0x12, {"HIDDEN.TXT", "HIDSUB", "NORMAL.TXT", "RO.TXT", "SUBDIR"}},
      {0x3F, {"HIDDEN.TXT", "HIDSUB", "NORMAL.TXT", "RO.TXT", "SUBDIR", "SYSTEM.SYS"}},
      {0x08, {}},  // no volume label on these drives
  };
  for (const auto& [mask, names] : cases) EXPECT_EQ(find("C:\\*.*", mask), names) << int(mask);
}

TEST_F(DosFind, EntriesCarryAttributesSizeAndStamp) {
  DosFindState state;
  DosFindEntry e;
  ASSERT_EQ(dos().findFirst("C:\\*.*", dos_attr::kAnyFile, state, e), 0);
  std::vector<std::pair<std::string, int>> attrs;
  do {
    attrs.emplace_back(e.name, e.attr());
    if (e.name == "NORMAL.TXT") {
      EXPECT_EQ(e.size(), 5u);
      struct stat st {};
      ASSERT_EQ(::stat(host("C/normal.txt").c_str(), &st), 0);
      EXPECT_EQ(e.date(), packDosStamp(st.st_mtime).date);
      EXPECT_EQ(e.time(), packDosStamp(st.st_mtime).time);
    }
  } while (dos().findNext(state, e) == 0);
  EXPECT_EQ(pending(), dos_error::kNoMoreFiles);
  const std::vector<std::pair<std::string, int>> expected = {
      {"HIDDEN.TXT", 0x22}, {"HIDSUB", 0x12}, {"NORMAL.TXT", 0x20},
      {"RO.TXT", 0x21},     {"SUBDIR", 0x10}, {"SYSTEM.SYS", 0x04}};
  EXPECT_EQ(attrs, expected);
}

TEST_F(DosFind, FileFactsReadLaterAreTheFilesOwnAndNeverFromElsewhere) {
  // A search reads its files' facts when they are first looked at: in a copy of an entry
  // after the search ended, they are still the file's.
  put("C/LAZY/A.TXT", "123");
  put("C/LAZY/B.TXT", "1234");
  setXattr("C/LAZY/B.TXT", "0x2");
  DosFindState state;
  DosFindEntry e;
  ASSERT_EQ(dos().findFirst("C:\\LAZY\\*.*", dos_attr::kAnyFile, state, e), 0);
  std::vector<DosFindEntry> found;
  do {
    found.push_back(e);
  } while (dos().findNext(state, e) == 0);
  pending();
  ASSERT_EQ(found.size(), 4u);  // ".", "..", A.TXT, B.TXT
  EXPECT_TRUE(found[0].isDirectory());
  EXPECT_FALSE(found[2].isDirectory());
  EXPECT_EQ(found[3].size(), 4u);
  EXPECT_EQ(found[3].attr(), dos_attr::kHidden);
  EXPECT_EQ(found[2].size(), 3u);
  EXPECT_EQ(found[2].attr(), dos_attr::kArchive);

  // The folder swapped for a link to a folder outside the drive before the facts are looked
  // at (a mask that takes hidden and system files needs no facts to choose): nothing is read
  // there; the entry keeps the facts of an empty file.
  put("C/SWAP/A.TXT", "123");
  put("OUT/A.TXT", "outside, longer");
  ASSERT_EQ(dos().findFirst("C:\\SWAP\\A.TXT", dos_attr::kAnyFile, state, e), 0);
  fs::rename(host("C/SWAP"), host("C/GONE"));
  fs::create_directory_symlink(host("OUT"), host("C/SWAP"));
  EXPECT_EQ(e.size(), 0u);
  EXPECT_EQ(e.attr(), dos_attr::kArchive);
}

TEST_F(DosFind, DotEntriesOnlyInSubdirectoriesAndOnlyForDirectoryMasks) {
  EXPECT_EQ(find("C:\\SUBDIR\\*.*", 0x10), (Names{".", "..", "X.TXT"}));
  EXPECT_EQ(find("C:\\SUBDIR\\*.*", 0x00), (Names{"X.TXT"}));
  EXPECT_EQ(find("C:\\SUBDIR\\X*", 0x10), (Names{}));  // "*" without a dot: no extension
  EXPECT_EQ(find("C:\\*.*", 0x10).front(), "NORMAL.TXT");
  ASSERT_EQ(dos().chDir("C:\\SUBDIR"), 0);
  EXPECT_EQ(find("*.*", 0x3F), (Names{".", "..", "X.TXT"}));
  EXPECT_EQ(find("..\\s*.*", 0x3F), (Names{"SUBDIR", "SYSTEM.SYS"}));
}

TEST_F(DosFind, ErrorsTellMissingFoldersFromEmptyResults) {
  DosFindState state;
  DosFindEntry e;
  EXPECT_EQ(dos().findFirst("C:\\NOPE\\*.*", 0x3F, state, e), dos_error::kPathNotFound);
  EXPECT_EQ(pending(), dos_error::kPathNotFound);
  EXPECT_EQ(dos().findFirst("C:\\*.ZZZ", 0x3F, state, e), dos_error::kNoMoreFiles);
  EXPECT_EQ(dos().findFirst("C:\\SUBDIR\\", 0x3F, state, e), dos_error::kNoMoreFiles);
  EXPECT_EQ(dos().findFirst("Q:\\*.*", 0x3F, state, e), dos_error::kInvalidDrive);
  EXPECT_EQ(dos().findNext(state, e), dos_error::kNoMoreFiles);
  EXPECT_EQ(pending(), dos_error::kNoMoreFiles);
}

TEST_F(DosFind, HostChangesAreSeenAfterTheListingWasCached) {
  ageFolder("C");
  EXPECT_EQ(find("C:\\*.TXT", 0), (Names{"NORMAL.TXT", "RO.TXT"}));
  put("C/NEW.TXT");  // the folder's time stamp moves on
  EXPECT_EQ(find("C:\\*.TXT", 0), (Names{"NEW.TXT", "NORMAL.TXT", "RO.TXT"}));

  // A change right after a listing, within one tick of the host clock, is seen as well.
  fs::remove(host("C/NEW.TXT"));
  EXPECT_EQ(find("C:\\*.TXT", 0), (Names{"NORMAL.TXT", "RO.TXT"}));
  put("C/LATE.TXT");
  EXPECT_EQ(find("C:\\*.TXT", 0), (Names{"LATE.TXT", "NORMAL.TXT", "RO.TXT"}));

  // A rename whose folder time lands on another old value.
  ageFolder("C");
  EXPECT_EQ(find("C:\\L*.*", 0), (Names{"LATE.TXT"}));
  fs::rename(host("C/LATE.TXT"), host("C/EARLY.TXT"));
  ageFolder("C", 1);
  EXPECT_EQ(find("C:\\?A*.*", 0), (Names{"EARLY.TXT"}));
}

TEST_F(DosFind, FolderRenamedOnTheWayIsSeenAtOnce) {
  put("C/A/B/F.TXT");
  for (const char* folder : {"C", "C/A", "C/A/B"}) ageFolder(folder);
  EXPECT_EQ(find("C:\\A\\B\\*.*", 0), (Names{"F.TXT"}));
  fs::rename(host("C/A"), host("C/Z"));
  DosFindState state;
  DosFindEntry e;
  EXPECT_EQ(dos().findFirst("C:\\A\\B\\*.*", 0, state, e), dos_error::kPathNotFound);
  pending();
  EXPECT_EQ(find("C:\\Z\\B\\*.*", 0), (Names{"F.TXT"}));
  // The same name made again on the host is another folder, with other contents.
  put("C/A/B/G.TXT");
  EXPECT_EQ(find("C:\\A\\B\\*.*", 0), (Names{"G.TXT"}));
}

TEST_F(DosFind, WritesOfTheLayerDropTheCachedListing) {
  ageFolder("C");
  DosFindState state;
  DosFindEntry e;
  ASSERT_EQ(dos().findFirst("C:\\NORMAL.TXT", 0, state, e), 0);
  EXPECT_EQ(e.size(), 5u);
  std::uint16_t h = 0;
  ASSERT_EQ(dos().open("C:\\NORMAL.TXT", dos_mode::kReadWrite, h), 0);
  std::uint32_t pos = 0, n = 0;
  ASSERT_EQ(dos().seek(h, 0, 2, pos), 0);
  ASSERT_EQ(dos().write(h, "678", 3, n), 0);
  ASSERT_EQ(dos().findFirst("C:\\NORMAL.TXT", 0, state, e), 0);  // the handle is still open
  EXPECT_EQ(e.size(), 8u);
  ASSERT_EQ(dos().close(h), 0);
  ASSERT_EQ(dos().setAttr("C:\\NORMAL.TXT", dos_attr::kHidden), 0);
  EXPECT_EQ(find("C:\\NORMAL.TXT", 0), (Names{}));
  EXPECT_EQ(find("C:\\NORMAL.TXT", dos_attr::kHidden), (Names{"NORMAL.TXT"}));
}

TEST_F(DosFind, AliasesAreFoundAndOpenedByTheirShortName) {
  put("C/Quarterly Report.txt", "Q");
  put("C/quarterly summary.txt", "S");
  EXPECT_EQ(find("C:\\QUARTE~*.*", 0), (Names{"QUARTE~1.TXT", "QUARTE~2.TXT"}));
  std::uint16_t h = 0;
  ASSERT_EQ(dos().open("c:\\quarte~2.txt", dos_mode::kRead, h), 0);
  char c = 0;
  std::uint32_t got = 0;
  ASSERT_EQ(dos().read(h, &c, 1, got), 0);
  EXPECT_EQ(c, 'S');
  dos().close(h);
}

}  // namespace
}  // namespace qz::platform::testing
