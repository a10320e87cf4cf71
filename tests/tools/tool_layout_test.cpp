// The one layout of the suite's tools: wrapped report lines, the screen of the shell's
// child console (cleared, title row, nothing below row 22), plain lines on a pipe, host
// names of aliased files, and the integrity checker on a folder of many programs.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "host/child_console.hpp"
#include "platform/video.hpp"
#include "tool_fixture.hpp"
#include "tools/common/console_host.hpp"
#include "tools/common/integrity_data.hpp"
#include "tools/common/tool_screen.hpp"
#include "tools/morvelan/morvelan.hpp"
#include "tools/qzscan/scan_signature.hpp"
#include "tools/qzx/qzx.hpp"
#include "ui/input.hpp"

namespace qz::tools::test {
namespace {

// Splits at LF and drops one CR before each. "a\r\nb\n" gives "a" and "b", with no empty last
// line, while an empty line between two line ends is kept.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Measures lines as linesOf splits them. Empty text gives zero.
std::size_t longestLine(std::string_view text) {
  std::size_t longest = 0;
  for (const std::string& l : linesOf(text)) longest = std::max(longest, l.size());
  return longest;
}

// The cases break after a comma, at the double blank between a path and what is said of it, after
// a backslash, or by a plain cut. Each continuation piece starts with two blanks.
TEST(ReportLines, AreWrappedWhereTheyReadWell) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> pieces;
  };
  const std::string dir6 = "C:\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\YZABCDEF\\GHIJKLMN\\OPQRSTUV\\";
  // dir6 plus EFGHIJKL.COM is 69 characters and stays one piece. Under dir7 the same name gives
  // 78, so the break falls at dir7's last backslash instead.
  const std::string dir7 = dir6 + "WXYZABCD\\";
  const std::vector<Case> cases = {
      {"short stays", "Report: C:\\QZB.RPT", {"Report: C:\\QZB.RPT"}},
      {"summary after a comma",
       "Summary: directories: 1, programs secured: 2, signature files written: 1, unreadable: 0",
       {"Summary: directories: 1, programs secured: 2, signature files written: 1,",
        "  unreadable: 0"}},
      {"path apart from what is said of it",
       dir6 + "EFGHIJKL.COM  infected: EICAR-Test-File",
       {dir6 + "EFGHIJKL.COM", "  infected: EICAR-Test-File"}},
      {"a path too long for a line after a backslash",
       dir7 + "EFGHIJKL.COM  infected: EICAR-Test-File",
       {dir7, "  EFGHIJKL.COM  infected: EICAR-Test-File"}},
      {"a word without any break is cut",
       std::string(80, 'X'),
       {std::string(75, 'X'), "  " + std::string(5, 'X')}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> got = wrapLine(c.text);
    EXPECT_EQ(got, c.pieces) << c.name;
    // Every piece must fit the report width, whatever the expected pieces are.
    for (const std::string& p : got) EXPECT_LE(p.size(), kReportWidth) << c.name;
  }
}

TEST(ReportLines, AmountsAreScaled) {
  EXPECT_EQ(byteAmount(512), "512 bytes");
  // 8u << 20 is 8,388,608 bytes, shown as 8.0 MB, so a megabyte here is 1,048,576 bytes.
  EXPECT_EQ(byteAmount(8u << 20), "8.0 MB");
}

// Standard output of a run shown on the child console over a screen full of the shell's
// text, as the shell's users see it before the resume box comes.
struct ChildScreen {
  platform::VideoMemory video{platform::Adapter::Vga, 25};

  explicit ChildScreen(std::string_view dosOutput) {
    // Every cell is filled with 'S' and the cursor is set on the bottom row, as after the shell's
    // output. Any cell the tool leaves untouched then shows up as shell text.
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) video.put(col, row, 'S', 0x1E);
    }
    video.cursorCol = 1;
    video.cursorRow = 25;
    host::ChildConsole console(video);
    // The tool's DOS output passes through consoleText and then the child console into video
    // memory.
    console.write(consoleText(dosOutput, true));
  }
  // Trailing blanks are removed, so a cleared row reads as the empty string.
  std::string row(int r) const {
    std::string out;
    for (int col = 1; col <= 80; ++col) out += static_cast<char>(video.charAt(col, r));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  // The last row that holds any text.
  int lastUsedRow() const {
    // Scans upward from row 25. 0 means the whole screen is blank.
    for (int r = 25; r >= 1; --r) {
      if (!row(r).empty()) return r;
    }
    return 0;
  }
  bool anyShellText() const {
    for (int r = 1; r <= 25; ++r) {
      // A run of four fill characters is sought, so a single S in the tool's own text is not taken
      // for shell text.
      if (row(r).find("SSSS") != std::string::npos) return true;
    }
    return false;
  }
};

class ToolLayout : public ToolFixture {
 public:
  std::string eicar = std::string(qzscan::eicarTestString());
};

TEST_F(ToolLayout, LongScanEndsAboveTheResumeBoxOnAClearedScreen) {
  // 33 infected files and one clean one make 34 files. That is more findings than the rows between
  // the title and row 22 can hold, so the list must scroll.
  for (int i = 0; i < 33; ++i) put("C:\\SAMPLES\\BAD" + std::to_string(i) + ".COM", eicar);
  put("C:\\SAMPLES\\CLEAN.COM", comProgram());
  tm.stdoutText.clear();
  // The final true selects the screen layout. The plain runs through qzscan() further down carry
  // no ESC byte.
  ASSERT_EQ(qzscan::runQzscan(tm.pc(), " - C:\\SAMPLES", kQzscanPath, true), kExitFound);
  const ChildScreen screen(tm.stdoutText);
  EXPECT_FALSE(screen.anyShellText()) << tm.stdoutText;
  EXPECT_EQ(screen.row(1).find(" QZSCAN scanner - Scan - C:\\SAMPLES\\"), 0u) << screen.row(1);
  EXPECT_EQ(screen.video.attrAt(1, 1), 0x70);  // the title row in reverse video
  EXPECT_EQ(screen.row(3).find("Directory: C:\\SAMPLES\\"), 0u) << screen.row(3);
  EXPECT_EQ(screen.row(4).find("Files: 34   Data: "), 0u) << screen.row(4);
  // Rows 23 to 25 stay free for the resume box, and the cursor must stay above them too.
  EXPECT_LE(screen.lastUsedRow(), 22);
  EXPECT_LE(screen.video.cursorRow, 22);
  // The summary and the report's place are the last lines, whole, above row 23.
  const int last = screen.lastUsedRow();
  EXPECT_EQ(screen.row(last), "Report: C:\\QZSCAN.RPT");
  EXPECT_EQ(screen.row(last - 1),
            "Summary: directories: 1, files: 34, infected: 33, unreadable: 0");
  EXPECT_EQ(screen.row(last - 2), "");
  // The findings scrolled inside their rows: the latest are still shown below the title.
  EXPECT_NE(screen.row(last - 3).find("  infected: EICAR-Test-File"), std::string::npos);
}

TEST_F(ToolLayout, EveryToolClearsTheScreenAndShowsItsTitle) {
  struct Case {
    const char* name;
    // Each tool runs as a closure, so the same screen checks apply to all three.
    std::function<void()> run;
    const char* title;
  };
  put("C:\\DOS\\A.COM", comProgram());
  const std::vector<Case> cases = {
      {"QZB", [&] { qzb::runQzb(tm.pc(), " - C:\\DOS/S", kQzbPath, true); },
       " QZB integrity checker - Secure - C:\\DOS\\"},
      {"QZX", [&] { qzx::runQzx(tm.pc(), "C:\\DOS\\A.COM C:\\DOS\\A.COM", "", true); },
       " QZX file comparer - Compare - C:\\DOS\\A.COM"},
      {"MORVELAN",
       [&] {
         // The Escape key is queued before the run so the menu has a key waiting when it reads
         // one.
         tm.key(keys::kEsc);
         tm.run([&](auto&) { morvelan::runMorvelan(tm.pc(), "C:\\QZ\\MORVELAN.EXE", true); });
       },
       " MORVELAN boot-area backup and recovery - Menu"},
  };
  for (const Case& c : cases) {
    tm.stdoutText.clear();
    c.run();
    const ChildScreen screen(tm.stdoutText);
    EXPECT_FALSE(screen.anyShellText()) << c.name;
    EXPECT_EQ(screen.row(1), c.title) << c.name;
    EXPECT_LE(screen.lastUsedRow(), 22) << c.name;
    EXPECT_GE(screen.lastUsedRow(), 3) << c.name;
  }
}

TEST_F(ToolLayout, APipeGetsPlainLinesThatFitTheReportWidth) {
  // A tree deep enough that its paths are longer than a report line.
  std::string dir = "C:";
  // "C:" plus seven 9-character parts is 65 characters. With \INFECTED.COM the path is 78, which
  // the assertion below requires to exceed the report width.
  for (const char* part :
       {"ABCDEFGH", "IJKLMNOP", "QRSTUVWX", "YZABCDEF", "GHIJKLMN", "OPQRSTUV", "WXYZABCD"}) {
    dir += std::string("\\") + part;
  }
  const std::string infected = dir + "\\INFECTED.COM";
  put(infected, eicar);
  put(dir + "\\CLEAN.COM", comProgram());
  ASSERT_GT(infected.size(), kReportWidth);

  ASSERT_EQ(qzscan(" C:\\"), kExitFound);
  EXPECT_EQ(tm.stdoutText.find('\x1b'), std::string::npos);
  EXPECT_EQ(linesOf(tm.stdoutText).front(), "QZSCAN scanner - Scan - C:\\");
  const std::string report = file("C:\\QZSCAN.RPT");
  EXPECT_LE(longestLine(report), kReportWidth) << report;
  EXPECT_LE(longestLine(tm.stdoutText), kReportWidth) << tm.stdoutText;
  EXPECT_TRUE(holds(report, infected + "  infected: EICAR-Test-File")) << report;

  // The /S run writes the signatures. The program is then rewritten, and the run without /S must
  // report it as changed in both QZB.RPT and QZB.HIS.
  ASSERT_EQ(qzb(" C:\\/S"), kExitClean) << tm.stdoutText;
  put(dir + "\\CLEAN.COM", comProgram("Changed!"));
  ASSERT_EQ(qzb(" C:\\"), kExitFound);
  EXPECT_EQ(tm.stdoutText.find('\x1b'), std::string::npos);
  for (const char* name : {"C:\\QZB.RPT", "C:\\QZB.HIS"}) {
    EXPECT_LE(longestLine(file(name)), kReportWidth) << name << "\n" << file(name);
  }
  EXPECT_TRUE(holds(file("C:\\QZB.RPT"), dir + "\\CLEAN.COM  changed:"));
  EXPECT_LE(longestLine(tm.stdoutText), kReportWidth) << tm.stdoutText;
}

// A host name with a blank gets the DOS short name INVOIC~1.COM, and the report adds the host name
// in parentheses.
TEST_F(ToolLayout, ReportsNameTheHostFileOfAnAlias) {
  tm.makeDir("C:\\WORK");
  std::ofstream(tm.hostPath("C:\\WORK") / "Invoice March.com", std::ios::binary) << eicar;
  std::ofstream(tm.hostPath("C:\\WORK") / "plain.com", std::ios::binary) << eicar;
  ASSERT_EQ(qzscan(" - C:\\WORK"), kExitFound);
  const std::string report = file("C:\\QZSCAN.RPT");
  EXPECT_NE(report.find("C:\\WORK\\INVOIC~1.COM (Invoice March.com)  infected: EICAR-Test-File"),
            std::string::npos)
      << report;
  // A host name that differs from its DOS name only in case is no alias.
  EXPECT_NE(report.find("C:\\WORK\\PLAIN.COM  infected: EICAR-Test-File"), std::string::npos)
      << report;

  // The alias is overwritten with a clean program and secured. Then the 4 bytes of "more" are
  // appended, which the report gives as size grown by 4 bytes.
  std::ofstream(tm.hostPath("C:\\WORK") / "Invoice March.com", std::ios::binary) << comProgram();
  ASSERT_EQ(qzb(" - C:\\WORK/S"), kExitClean);
  std::ofstream(tm.hostPath("C:\\WORK") / "Invoice March.com", std::ios::binary | std::ios::app)
      << "more";
  ASSERT_EQ(qzb(" - C:\\WORK"), kExitFound);
  EXPECT_TRUE(holds(file("C:\\QZB.RPT"),
                    "C:\\WORK\\INVOIC~1.COM (Invoice March.com)  changed: size grown by 4 bytes"))
      << file("C:\\QZB.RPT");
}

// 2000 steps of 1 ms make two seconds of machine time. A draw about every 100 ms gives 20 draws,
// and the range of 19 to 21 allows for where the first and last draws fall.
TEST_F(ToolLayout, ProgressIsRedrawnAboutTenTimesASecond) {
  ToolScreen screen(tm.pc(), true);
  screen.begin("QZB integrity checker", "Validate", "C:\\", true);
  WorkProgress work;
  work.directory = "C:\\";
  for (int i = 0; i < 2000; ++i) {  // two seconds of work, a file every millisecond
    ++work.files;
    screen.progress(work);
    tm.pc().delay(1);
  }
  EXPECT_GE(screen.progressDraws(), 19);
  EXPECT_LE(screen.progressDraws(), 21);
  // A screen built with false draws no progress at all.
  ToolScreen plain(tm.pc(), false);
  plain.begin("QZB integrity checker", "Validate", "C:\\", true);
  plain.progress(work);
  EXPECT_EQ(plain.progressDraws(), 0);
}

// Lookup ignores case, and for a name given twice it returns the earlier record. The returned
// pointers point into records, so that vector must stay in place while the index is used.
TEST(RecordIndexTest, FindsByNameWithoutRegardToCaseAndKeepsTheFirst) {
  std::vector<ProgramRecord> records(3);
  records[0].name = "FORMAT.COM";
  records[1].name = "Sys.Com";
  records[2].name = "FORMAT.COM";
  records[2].size = 99;
  const RecordIndex index(records);
  EXPECT_EQ(index.find("format.com"), &records[0]);
  EXPECT_EQ(index.find("SYS.COM"), &records[1]);
  EXPECT_EQ(index.find("FORMAT.EXE"), nullptr);
}

TEST_F(ToolLayout, IntegrityCheckerOnAFolderOfManyPrograms) {
  // After 3000 programs are secured, 3 are changed, 3 removed and 1 added. That gives 3000 - 3 + 1
  // = 2998 programs and 3000 - 3 - 3 = 2994 unchanged.
  constexpr int kPrograms = 3000;
  for (int i = 0; i < kPrograms; ++i) {
    put("C:\\BIG\\P" + std::to_string(i) + ".COM", comProgram("Program " + std::to_string(i)));
  }
  ASSERT_EQ(qzb(" - C:\\BIG/S"), kExitClean);
  // Changed, gone and new programs spread over the folder.
  const std::set<int> changed = {0, 1234, 2999}, gone = {7, 1500, 2998};
  for (int i : changed) put("C:\\BIG\\P" + std::to_string(i) + ".COM", comProgram("Patched"));
  for (int i : gone)
    std::filesystem::remove(tm.hostPath("C:\\BIG\\P" + std::to_string(i) + ".COM"));
  put("C:\\BIG\\NEWONE.COM", comProgram());
  ASSERT_EQ(qzb(" - C:\\BIG"), kExitFound);
  const std::string report = file("C:\\QZB.RPT");
  EXPECT_TRUE(holds(report, "programs: 2998, unchanged: 2994, changed: 3, new: 1, missing: 3"))
      << report;
  for (int i : changed) {
    EXPECT_TRUE(holds(report, "C:\\BIG\\P" + std::to_string(i) + ".COM  changed:")) << i;
  }
  for (int i : gone) {
    EXPECT_TRUE(holds(report, "C:\\BIG\\P" + std::to_string(i) + ".COM  missing")) << i;
  }
  EXPECT_TRUE(holds(report, "C:\\BIG\\NEWONE.COM  new"));
}

}  // namespace
}  // namespace qz::tools::test
