// The file comparer: byte comparison and sample search (also across the pieces files are
// read in), what a typed name leads to, the lines shown and reported, where the report
// goes, and a session driven by keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_machine.hpp"
#include "tools/qzx/byte_compare.hpp"
#include "tools/qzx/file_compare.hpp"
#include "tools/qzx/qzx.hpp"
#include "ui/input.hpp"

namespace qz::tools::qzx {
namespace {

using test::TestMachine;

// Used only to show all the lines in a failure message.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(QzxSampleFinder, FindsEveryPlaceWhateverThePiecesAre) {
  // Overlapping places and places across the border of two pieces count alike.
  const std::string text = "abaabaababa-aba";
  // In the text "abaabaababa-aba", the places at 6 and 8 share one byte, and 12 follows the dash.
  const std::vector<std::uint32_t> expected = {0, 3, 6, 8, 12};
  // Every piece size from 1 up to the whole text is tried, so matches split at every possible
  // border are exercised.
  for (std::size_t piece = 1; piece <= text.size(); ++piece) {
    SCOPED_TRACE(piece);
    SampleFinder f("aba", 100);
    for (std::size_t i = 0; i < text.size(); i += piece) f.feed(text.substr(i, piece));
    EXPECT_EQ(f.count(), expected.size());
    EXPECT_EQ(f.offsets(), expected);
  }
  // The limit of 2 caps only the stored offsets. The count still reaches all 5 places.
  SampleFinder kept("aba", 2);
  kept.feed(text);
  EXPECT_EQ(kept.count(), 5u);
  EXPECT_EQ(kept.offsets(), (std::vector<std::uint32_t>{0, 3}));
}

TEST(QzxByteComparer, CountsAllAndKeepsTheFirstWithTheirOffsets) {
  ByteComparer c(2);
  // The streams are compared byte by byte in lockstep: offset 2 differs here, then offsets 4, 6
  // and 7 in the next feed, for 4 differing bytes. With a limit of 2, only offsets 2 and 4 are
  // kept.
  c.feed("abcd", "abXd");
  c.feed("efgh", "YfZZ");
  c.feed("ij", "");  // the second stream has ended: nothing more is compared
  EXPECT_EQ(c.compared(), 8u);
  EXPECT_EQ(c.differingBytes(), 4u);
  EXPECT_EQ(c.firstDifferences(), (std::vector<ByteDifference>{{2, 'c', 'X'}, {4, 'e', 'Y'}}));
}

// Each case gives two typed names, the expected state of each file, and the lines the screen
// output must contain.
struct FileCase {
  const char* name;
  const char* first;   // DOS name typed
  const char* second;  // DOS name typed
  FileState firstState, secondState;
  bool compared, identical;
  std::uint64_t differing;
  std::vector<std::string> lines;  // lines the outcome must contain
};

// The files are built so that each case hits one outcome: equal copies, changed bytes, a longer
// file, empty files, and a host holding VIR-CODE's bytes at several places.
class QzxFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    tm.makeDir("C:\\WORK");
    tm.writeFile("C:\\WORK\\A.COM", "MZ0123456789");
    tm.writeFile("C:\\WORK\\COPY.COM", "MZ0123456789");
    tm.writeFile("C:\\WORK\\CHANGED.COM", "MZ01X3456Y89");
    tm.writeFile("C:\\WORK\\LONGER.COM", "MZ0123456789tail");
    tm.writeFile("C:\\WORK\\EMPTY", "");
    tm.writeFile("C:\\WORK\\EMPTY2", "");
    tm.writeFile("C:\\WORK\\HOST.COM", "VIRUSxxVIRUSVIRUSyyyyyyyyyyyyyyyyyyyy");
    tm.writeFile("C:\\VIR-CODE", "VIRUS");
    tm.writeFile("C:\\WORK\\CLEAN.COM", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
  }
  TestMachine tm;
};

TEST_F(QzxFiles, ComparesByNameWithAClearOutcome) {
  using S = FileState;
  // For example, CHANGED.COM differs at offset 4 ('2' against 'X') and offset 9 ('7' against 'Y'),
  // so 2 bytes differ. HOST.COM holds "VIRUS" at 0, 7 and 12. A name with no drive, such as
  // "\VIR-CODE", still leads to the file in the root.
  const FileCase cases[] = {
      {"equal",
       "C:\\WORK\\A.COM",
       "c:\\work\\copy.com",
       S::Ok,
       S::Ok,
       true,
       true,
       0,
       {"First file:  C:\\WORK\\A.COM, 12 bytes", "Result: the files are identical."}},
      {"same file by two names",
       "C:\\WORK\\A.COM",
       "C:\\WORK\\..\\WORK\\A.COM",
       S::Ok,
       S::Ok,
       true,
       true,
       0,
       {"Both names lead to the same file.", "Result: the files are identical."}},
      {"first differences",
       "C:\\WORK\\A.COM",
       "C:\\WORK\\CHANGED.COM",
       S::Ok,
       S::Ok,
       true,
       false,
       2,
       {"Result: the files differ.", "Size: both files have 12 bytes.",
        "2 of the 12 bytes differ. First differences:",
        "  00000004h (4)           32h '2'       58h 'X'",
        "  00000009h (9)           37h '7'       59h 'Y'"}},
      {"size difference",
       "C:\\WORK\\LONGER.COM",
       "C:\\WORK\\A.COM",
       S::Ok,
       S::Ok,
       true,
       false,
       0,
       {"Size: the first file is 4 bytes larger than the second.",
        "The first 12 bytes (the length of the shorter file) are the same in both."}},
      {"sample found several times",
       "C:\\WORK\\HOST.COM",
       "C:\\VIR-CODE",
       S::Ok,
       S::Ok,
       true,
       false,
       0,
       {"Sample search: the second file (5 bytes) occurs 3 times in the first, at:",
        "  00000000h (0)           00000007h (7)           0000000Ch (12)"}},
      {"sample given first",
       "C:\\VIR-CODE",
       "C:\\WORK\\HOST.COM",
       S::Ok,
       S::Ok,
       true,
       false,
       0,
       {"Sample search: the first file (5 bytes) occurs 3 times in the second, at:"}},
      {"sample absent",
       "C:\\WORK\\CLEAN.COM",
       "\\VIR-CODE",
       S::Ok,
       S::Ok,
       true,
       false,
       5,
       {"Sample search: the second file (5 bytes) does not occur in the first."}},
      {"missing file",
       "C:\\WORK\\GONE.COM",
       "C:\\WORK\\A.COM",
       S::NotFound,
       S::Ok,
       false,
       false,
       0,
       {"First file:  C:\\WORK\\GONE.COM: not found", "Nothing was compared."}},
      {"missing directory",
       "C:\\NOWHERE\\X.COM",
       "C:\\WORK\\A.COM",
       S::NotFound,
       S::Ok,
       false,
       false,
       0,
       {"Nothing was compared."}},
      {"unknown drive",
       "Q:\\X.COM",
       "C:\\WORK\\A.COM",
       S::NotFound,
       S::Ok,
       false,
       false,
       0,
       {"First file:  Q:\\X.COM: not found"}},
      {"directory",
       "C:\\WORK\\A.COM",
       "C:\\WORK",
       S::Ok,
       S::IsDirectory,
       false,
       false,
       0,
       {"Second file: C:\\WORK: a directory, not a file"}},
      {"root directory",
       "C:\\",
       "C:\\WORK\\A.COM",
       S::IsDirectory,
       S::Ok,
       false,
       false,
       0,
       {"First file:  C:\\: a directory, not a file"}},
      {"pattern",
       "C:\\WORK\\*.COM",
       "C:\\WORK\\A.COM",
       S::BadName,
       S::Ok,
       false,
       false,
       0,
       {"First file:  C:\\WORK\\*.COM: not a valid file name (one file, no wildcards)"}},
      {"nothing typed",
       "  ",
       "C:\\WORK\\A.COM",
       S::NoName,
       S::Ok,
       false,
       false,
       0,
       {"First file:  no name was given"}},
      {"one file empty",
       "C:\\WORK\\A.COM",
       "C:\\WORK\\EMPTY",
       S::Ok,
       S::Empty,
       true,
       false,
       0,
       {"Second file: C:\\WORK\\EMPTY, empty (0 bytes)",
        "Size: the first file is 12 bytes larger than the second."}},
      {"both empty",
       "C:\\WORK\\EMPTY",
       "C:\\WORK\\EMPTY2",
       S::Empty,
       S::Empty,
       true,
       true,
       0,
       {"Result: the files are identical."}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // compareFiles gives the state of both files, whether bytes were compared, and any sample
    // search. comparisonLines with false produces the shortened screen form.
    const Comparison r = compareFiles(tm.pc().dos, c.first, c.second);
    EXPECT_EQ(r.first.state, c.firstState);
    EXPECT_EQ(r.second.state, c.secondState);
    EXPECT_EQ(r.compared, c.compared);
    EXPECT_EQ(r.identical(), c.identical);
    EXPECT_EQ(r.differingBytes, c.differing);
    const auto lines = comparisonLines(r, false);
    for (const std::string& want : c.lines)
      EXPECT_TRUE(hasLine(lines, want)) << want << "\n" << joined(lines);
    // An empty sample is never searched for; a file that is not much smaller is no sample.
    if (r.search) {
      EXPECT_GT(r.search->sampleSize, 0u);
    }
  }
}

TEST_F(QzxFiles, LargeFilesAreComparedAndSearchedAcrossEveryPiece) {
  // Places of the sample straddle the 32 KiB pieces the files are read in.
  std::string big(100000, '.');
  const std::string sample = "<<VIRUS-BODY>>";
  const std::vector<std::uint32_t> places = {5, 32760, 65530, 99986};
  for (std::uint32_t p : places) big.replace(p, sample.size(), sample);
  std::string changed = big;
  changed[40000] = '#';
  // Offset 99999 holds the sample's last byte '>', so the difference reads '>' against '#'.
  changed[99999] = '#';
  tm.writeFile("C:\\BIG.EXE", big);
  tm.writeFile("C:\\BIG2.EXE", changed);
  tm.writeFile("C:\\SAMPLE", sample);

  const Comparison s = compareFiles(tm.pc().dos, "C:\\BIG.EXE", "C:\\SAMPLE");
  ASSERT_TRUE(s.search);
  EXPECT_EQ(s.search->count, places.size());
  EXPECT_EQ(s.search->offsets, places);

  const Comparison d = compareFiles(tm.pc().dos, "C:\\BIG.EXE", "C:\\BIG2.EXE");
  // Two files of equal size give a byte comparison, not a sample search.
  EXPECT_FALSE(d.search);
  EXPECT_EQ(d.differingBytes, 2u);
  EXPECT_EQ(d.differences, (std::vector<ByteDifference>{{40000, '.', '#'}, {99999, '>', '#'}}));
}

TEST_F(QzxFiles, ManyPlacesAreShortenedOnTheScreenButAllListedInTheReport) {
  tm.writeFile("C:\\MANY", std::string(100, 'a'));
  tm.writeFile("C:\\ONE", "a");
  // A one-byte sample of 'a' matches every offset of the 100-byte file, so the count is 100.
  const Comparison r = compareFiles(tm.pc().dos, "C:\\MANY", "C:\\ONE");
  ASSERT_TRUE(r.search);
  EXPECT_EQ(r.search->count, 100u);
  const auto screen = comparisonLines(r, false);
  const auto report = comparisonLines(r, true);
  // The screen shows 24 offsets and folds the other 76 into this line, while the report lists all
  // of them, up to offset 99.
  EXPECT_TRUE(hasLine(screen, "  ... and 76 more (listed in the report).")) << joined(screen);
  EXPECT_NE(joined(report).find("00000063h (99)"), std::string::npos);
  EXPECT_EQ(joined(report).find("more"), std::string::npos);
}

TEST(QzxReport, GoesWhereTheViewerLooksForIt) {
  // The root of the first file's drive; the home directory for a network drive.
  TestMachine tm;
  // D: is marked remote, so the report's place depends on which drive the first file is on.
  tm.addDrive('D').remote = true;
  tm.writeFile("C:\\A.COM", "abc");
  tm.writeFile("D:\\B.COM", "abd");
  tm.config.environment = {{"COMSPEC", "C:\\COMMAND.COM"}};

  compareAndReport(tm.pc(), "C:\\A.COM", "D:\\B.COM", "C:\\QZ\\QZX.EXE");
  ASSERT_TRUE(tm.exists("C:\\QZX.RPT"));
  const std::string report = tm.readFile("C:\\QZX.RPT");
  EXPECT_EQ(report.rfind("QZX file comparison report\r\n", 0), 0u);
  EXPECT_NE(report.find("Result: the files differ.\r\n"), std::string::npos);
  EXPECT_NE(tm.stdoutText.find("Report written to C:\\QZX.RPT."), std::string::npos);

  tm.makeDir("C:\\QZ");
  // The first file is now on the remote drive. The report must not land on D:, and its second
  // file's line names the missing file.
  compareAndReport(tm.pc(), "D:\\B.COM", "D:\\GONE", "C:\\QZ\\QZX.EXE");
  ASSERT_TRUE(tm.exists("C:\\QZ\\QZX.RPT"));  // no active partition: the program directory
  EXPECT_NE(tm.readFile("C:\\QZ\\QZX.RPT").find("Second file: D:\\GONE: not found\r\n"),
            std::string::npos);
  EXPECT_FALSE(tm.exists("D:\\QZX.RPT"));
}

TEST(QzxSession, AsksForNamesUntilEsc) {
  TestMachine tm;
  tm.writeFile("C:\\PROG.COM", "MZxxVIRUSxxxxxxVIRUS");
  tm.writeFile("C:\\VIR-CODE", "VIRUS");
  // The typed name becomes C:\PROG.COM after the edit. PROG.COM holds VIRUS at offsets 4 and 15,
  // which gives the 2 matches checked below.
  tm.keys("C:\\PROGX").key(0x0E08).keys(".COM").key(keys::kEnter);  // Backspace edits
  tm.keys("VIR-CODE").key(keys::kEnter);
  // The third comparison names a missing file. Esc at the next prompt ends the session, and it
  // still exits with kExitDone.
  tm.keys("C:\\NONE").key(keys::kEnter).key(keys::kEsc);
  int code = -1;
  tm.run([&](Shell&) { code = runQzx(tm.pc(), "", "C:\\QZ\\QZX.EXE"); });
  EXPECT_EQ(code, kExitDone);
  const std::string& out = tm.stdoutText;
  EXPECT_NE(out.find("Sample search: the second file (5 bytes) occurs 2 times in the first"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("QZX ended."), std::string::npos);
  EXPECT_NE(tm.readFile("C:\\QZX.RPT").find("C:\\VIR-CODE, 5 bytes"), std::string::npos);
}

TEST(QzxSession, CommandLineGivesOneComparisonAndItsStatus) {
  TestMachine tm;
  tm.writeFile("C:\\A", "same");
  tm.writeFile("C:\\B", "same");
  tm.writeFile("C:\\C", "diff");
  // Arguments give a single comparison whose status is kExitDone, kExitDiffer or kExitNotCompared.
  // A single name or an unknown option gives kExitUsage.
  EXPECT_EQ(runQzx(tm.pc(), "C:\\A C:\\B", ""), kExitDone);
  EXPECT_EQ(runQzx(tm.pc(), "C:\\A C:\\C", ""), kExitDiffer);
  EXPECT_EQ(runQzx(tm.pc(), "C:\\A C:\\NONE", ""), kExitNotCompared);
  EXPECT_EQ(runQzx(tm.pc(), "C:\\A", ""), kExitUsage);
  EXPECT_EQ(runQzx(tm.pc(), "--all C:\\A", ""), kExitUsage);
}

}  // namespace
}  // namespace qz::tools::qzx
