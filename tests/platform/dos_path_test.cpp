// Path resolution and splitting: pure functions over the text and the current directories.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos_path.hpp"

namespace qz::platform {
namespace {

// One row of a parse table. When error is 0 the parse must succeed and its formatted drive and
// components must equal expected; when error is nonzero only the code is compared and expected
// stays empty.
struct PathCase {
  std::string input;
  std::string expected;  // canonical form, or empty when an error is expected
  std::uint16_t error = 0;
};

class DosPathTable : public ::testing::Test {
 protected:
  // Current directories are indexed by letter minus 'A', so C is slot 2. C starts in \DOS\UTIL, D
  // at its root (an empty list) and A in \BAK. The context holds pointers to the member vectors,
  // which live as long as the fixture. Letters given no entry here, such as Q, are expected to
  // fail with error 15.
  DosPathTable() {
    context.currentDrive = 'C';
    context.currentDirs['C' - 'A'] = &cDir;
    context.currentDirs['D' - 'A'] = &dDir;
    context.currentDirs['A' - 'A'] = &aDir;
  }

  // The text is compared only when both sides report success, so a wrong outcome fails once on the
  // error code instead of also failing on the text. The wildcards flag is passed straight to the
  // parser.
  void check(const std::vector<PathCase>& cases, bool wildcards) {
    for (const auto& c : cases) {
      const DosPath p = parseDosPath(c.input, context, wildcards);
      EXPECT_EQ(p.error, c.error) << "input: " << c.input;
      if (c.error == 0 && p.error == 0) {
        EXPECT_EQ(formatDosPath(p.drive, p.components), c.expected) << "input: " << c.input;
      }
    }
  }

  std::vector<std::string> cDir{"DOS", "UTIL"};
  std::vector<std::string> dDir;
  std::vector<std::string> aDir{"BAK"};
  DosPathContext context;
};

TEST_F(DosPathTable, CanonicalFormsAgainstTheCurrentDirectories) {
  const std::string dir64 =
      "C:\\AAAAAAA\\BBBBBBB\\CCCCCCC\\DDDDDDD\\EEEEEEE\\FFFFFFF\\GGGGGGG\\HHHHHHH";
  // Eight components of a backslash and seven letters make 8 * 8 = 64 characters after "C:". This
  // is the longest directory text expected to pass; adding "I" to it below makes 65, which is
  // refused with 3.
  ASSERT_EQ(dir64.size(), 66u);  // "C:" and 64 characters of directory text
  // Relative texts start from the drive's current directory: "..\\X" from \DOS\UTIL gives
  // C:\DOS\X, and "a:.." from A's \BAK gives A:\. Bad drive letters report 15, and every other
  // malformed text reports 3.
  check(
      {
          {"X.TXT", "C:\\DOS\\UTIL\\X.TXT"},
          {"x.txt", "C:\\DOS\\UTIL\\X.TXT"},
          {"..\\X", "C:\\DOS\\X"},
          {"..\\..\\..\\..\\X", "C:\\X"},  // never above the root
          {"\\X", "C:\\X"},
          {"/dos/x", "C:\\DOS\\X"},
          {"C:X", "C:\\DOS\\UTIL\\X"},
          {"D:X", "D:\\X"},
          {"a:..", "A:\\"},
          {"d:\\a\\.\\b\\..\\c", "D:\\A\\C"},
          {"C:\\\\DOS//UTIL\\", "C:\\DOS\\UTIL"},
          {"QZ.", "C:\\DOS\\UTIL\\QZ"},  // a trailing dot is dropped
          {"QZ.EXE.", "C:\\DOS\\UTIL\\QZ.EXE"},
          {"LongFileName.Text", "C:\\DOS\\UTIL\\LONGFILE.TEX"},  // cut to 8.3 as DOS does
          {"C:", "C:\\DOS\\UTIL"},
          {"C:\\", "C:\\"},
          {"\\", "C:\\"},
          {".", "C:\\DOS\\UTIL"},
          {"\x82t\x82.txt", "C:\\DOS\\UTIL\x5C\x90T\x90.TXT"},  // CP437 e-acute in upper case
          {dir64 + "\\NAME.EXT", dir64 + "\\NAME.EXT"},
          {"Q:\\X", "", 15},
          {"1:\\X", "", 15},
          {"", "", 3},
          {"A.B.C", "", 3},
          {"...", "", 3},
          {"C:\\...\\X", "", 3},
          {"A B", "", 3},
          {".X", "", 3},
          {"X|Y", "", 3},
          {"X:Y", "", 15},
          {"A*", "", 3},  // no wildcards here
          {std::string("OK\0..\\X", 7), "", 3},
          {dir64 + "I\\NAME", "", 3},  // directory text longer than DOS keeps
      },
      false);
}

// With wildcards allowed, * and ? pass in the final component only; in any folder component they
// still give error 3.
TEST_F(DosPathTable, WildcardsOnlyInTheLastComponent) {
  check(
      {
          {"*.*", "C:\\DOS\\UTIL\\*.*"},
          {"c:\\dos\\q?.*", "C:\\DOS\\Q?.*"},
          {"*\\X", "", 3},
          {"C:\\D?S\\X", "", 3},
      },
      true);
}

// folderOnly follows the text alone: a trailing backslash or a bare drive sets it, while "C:\\DOS"
// stays false even though DOS is C's current folder's parent.
TEST_F(DosPathTable, FolderOnlyTexts) {
  EXPECT_TRUE(parseDosPath("C:\\DOS\\", context, false).folderOnly);
  EXPECT_TRUE(parseDosPath("D:", context, false).folderOnly);
  EXPECT_FALSE(parseDosPath("C:\\DOS", context, false).folderOnly);
}

// dir keeps its trailing backslash or the drive colon. ext is the dot and the text after the last
// dot of the final component: a dot inside a folder name ("DOS.D") does not count, and a trailing
// dot gives ext ".".
TEST(DosSplitPath, DirectoryNameAndExtension) {
  struct Case {
    std::string input, dir, name, ext;
  };
  const std::vector<Case> cases = {
      {"C:\\DOS\\FORMAT.COM", "C:\\DOS\\", "FORMAT", ".COM"},
      {"FORMAT", "", "FORMAT", ""},
      {"C:QZ.EXE", "C:", "QZ", ".EXE"},
      {"C:\\DOS.D\\X", "C:\\DOS.D\\", "X", ""},
      {"\\X.Y.Z", "\\", "X.Y", ".Z"},
      {"C:\\QZ\\QZ.", "C:\\QZ\\", "QZ", "."},
  };
  for (const auto& c : cases) {
    const DosSplitPath s = splitDosPath(c.input);
    EXPECT_EQ(s.dir, c.dir) << c.input;
    EXPECT_EQ(s.name, c.name) << c.input;
    EXPECT_EQ(s.ext, c.ext) << c.input;
  }
}

}  // namespace
}  // namespace qz::platform
