// The start-up check of the program file, on small MZ and ELF program files: what the user
// sees and hears, how the run ends, and what is left of the program file and VIR-CODE.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_types.hpp"
#include "selfcheck/program_files.hpp"
#include "selfcheck/program_image.hpp"
#include "selfcheck/self_check.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// Sizes handed to programOf for the clean program file. The test picks one by the case's FileKind,
// so every MZ case starts from 9216 bytes and every ELF case from 8192.
constexpr std::size_t kMzSize = 9216;
constexpr std::size_t kElfSize = 8192;

// One expected console line. row is the 1-based screen row the test scans, text is compared
// centred, and bright selects attribute 0x0F rather than 0x07 at the text's first column.
struct Line {
  int row;
  std::string text;
  bool bright;
};

// What the program path must hold after the run: the clean bytes, the bytes as found at start, or
// no file at all. Absent also drops the stamp check and the file's name from the expected
// directory listing.
enum class After { Original, Unchanged, Absent };

using VirCodeOf = std::function<std::optional<std::string>(const std::string& found)>;

// One case: the program file as found at start, and what the check must do with it.
struct CheckCase {
  // Each builder method below sets one field and returns *this, so a case reads as one chain.
  // Fields left unset keep their defaults: no lines, no key waits, no exit, file back to the clean
  // bytes, no VIR-CODE, no arguments, started as C:\QZ\QZ.EXE.
  CheckCase(std::string caseName, FileKind fileKind,
            std::function<std::string(const ProgramFile&)> file)
      : name(std::move(caseName)), kind(fileKind), programFile(std::move(file)) {}

  CheckCase& shows(std::vector<Line> l) {
    lines = std::move(l);
    return *this;
  }
  // Number of Enter keys queued before the run. The test needs the check to take exactly this
  // many, no more and no fewer.
  CheckCase& waits(int n) {
    keyWaits = n;
    return *this;
  }
  CheckCase& ends(int code) {
    exitCode = code;
    return *this;
  }
  CheckCase& leaves(After a) {
    after = a;
    return *this;
  }
  CheckCase& saves(VirCodeOf v) {
    virCode = std::move(v);
    return *this;
  }
  CheckCase& withArgs(std::vector<std::string> a) {
    args = std::move(a);
    return *this;
  }
  CheckCase& startedAs(std::string path) {
    programPath = std::move(path);
    return *this;
  }
  CheckCase& prepared(std::function<void(TestMachine&)> f) {
    prepare = std::move(f);
    return *this;
  }
  CheckCase& besides(std::set<std::string> names) {
    otherFiles = std::move(names);
    return *this;
  }

  std::string name;
  FileKind kind;
  // Turns the clean ProgramFile into the bytes found on disk at start. The result is also what
  // After::Unchanged and the VIR-CODE builders compare against.
  std::function<std::string(const ProgramFile&)> programFile;
  std::vector<Line> lines;  // console lines; every other row stays blank
  int keyWaits = 0;
  std::optional<int> exitCode;  // nothing: start-up goes on
  After after = After::Original;
  VirCodeOf virCode;  // nothing: no VIR-CODE
  std::vector<std::string> args;
  std::string programPath = "C:\\QZ\\QZ.EXE";
  std::function<void(TestMachine&)> prepare;
  std::set<std::string> otherFiles;  // besides the program file in C:\QZ
};

// The file as found equals the clean file, so After::Original and After::Unchanged expect the same
// bytes here.
std::string asIs(const ProgramFile& p) {
  return p.bytes;
}

// d is the size found minus the clean size, for example 100 for Appended100, which gives "Size
// changed by 100 bytes!" on row 2. Rows 3 and 5 are bright.
std::vector<Line> restoredLines(long d) {
  return {{2, "Size changed by " + std::to_string(d) + " bytes!", false},
          {3, "The file was self restored!", true},
          {4, "Rebooting after restoration is recommended!", false},
          {5, "VIR-CODE file generated. Check with QZSCAN!", true},
          {6, "Press any key...", false}};
}

// Same size line, then the corruption message. d is negative for a file that lost bytes, for
// example -512 for Shrunk.
std::vector<Line> corruptedLines(long d) {
  return {{2, "Size changed by " + std::to_string(d) + " bytes!", false},
          {3, "The program was corrupted. Replace from backup!", true},
          {4, "Press any key...", false}};
}

// A forced restore of an intact file reports a zero size change and no VIR-CODE line, since
// nothing foreign was found.
std::vector<Line> forcedLines() {
  return {{2, "Size changed by 0 bytes!", false},
          {3, "The file was self restored!", true},
          {4, "Press any key...", false}};
}

// A lone line on row 1. Because the first line sits on row 1, the test expects the warning beep
// instead of the size-line chirp.
std::vector<Line> warningLine(std::string text) {
  return {{1, std::move(text), false}};
}

// VIR-CODE of an appended virus: the infected header, then the foreign code.
VirCodeOf appendedVirCode(std::size_t n) {
  // The expected file is the first 28 bytes of the file as found, followed by foreignCode(n), so
  // it depends on the infected header and not on the clean one.
  return [n](const std::string& found) -> std::optional<std::string> {
    return found.substr(0, 28) + foreignCode(n);
  };
}

// The argument is ignored: for a prepended virus the expected VIR-CODE is only the foreign code.
VirCodeOf prependedVirCode(std::size_t n) {
  return [n](const std::string&) -> std::optional<std::string> { return foreignCode(n); };
}

// Built once for each FileKind. The test name gets an "Mz" or "Elf" prefix at instantiation, so
// the repeated case names stay distinct.
std::vector<CheckCase> sharedCases(FileKind kind) {
  std::vector<CheckCase> cases;
  cases.push_back(CheckCase("Intact", kind, asIs));
  cases.push_back(
      CheckCase("HeaderChangedSameSize", kind, changedHeader).shows(corruptedLines(0)).waits(1));
  // /FR forces a restore even though nothing changed, and the run ends with exit code 2 after one
  // key.
  cases.push_back(CheckCase("ForceRestoreOnIntactFile", kind, asIs)
                      .withArgs({"/FR"})
                      .shows(forcedLines())
                      .waits(1)
                      .ends(2));
  // A small and a large appended virus. Both must restore the clean file, end with exit code 1 and
  // write VIR-CODE.
  for (std::size_t n : {100u, 30000u}) {
    cases.push_back(CheckCase("Appended" + std::to_string(n), kind,
                              [n](const ProgramFile& p) { return appendInfection(p, n); })
                        .shows(restoredLines(static_cast<long>(n)))
                        .waits(1)
                        .ends(1)
                        .saves(appendedVirCode(n)));
  }
  // Same expectations for prepended viruses of 48 and 5000 bytes. Their VIR-CODE holds no header.
  for (std::size_t n : {48u, 5000u}) {
    cases.push_back(CheckCase("Prepended" + std::to_string(n), kind,
                              [n](const ProgramFile& p) { return prependInfection(p, n); })
                        .shows(restoredLines(static_cast<long>(n)))
                        .waits(1)
                        .ends(1)
                        .saves(prependedVirCode(n)));
  }
  // 512 bytes cut off: the size line reads -512, the file is not touched, and start-up goes on.
  cases.push_back(CheckCase("Shrunk", kind, [](const ProgramFile& p) { return shrunk(p, 512); })
                      .shows(corruptedLines(-512))
                      .waits(1)
                      .leaves(After::Unchanged));
  return cases;
}

// The shared cases for MZ and then ELF, followed by cases that only use MZ files.
std::vector<CheckCase> allCases() {
  std::vector<CheckCase> cases = sharedCases(FileKind::Mz);
  // Each ELF case is copied behind the MZ ones, so the MZ and ELF lists appear in that order in
  // the suite.
  for (auto& c : sharedCases(FileKind::Elf)) cases.push_back(c);
  const FileKind mz = FileKind::Mz;

  // The switch is found inside "x/frx" among the arguments, so /FR matches anywhere in the text
  // and regardless of case.
  cases.push_back(CheckCase("ForceRestoreInsideLongerArgument", mz, asIs)
                      .withArgs({"C:", "x/frx"})
                      .shows(forcedLines())
                      .waits(1)
                      .ends(2));
  // Grown, but the image word is neither in its place nor where a prepended virus would
  // have pushed it: only the size line, and the file stays as it is.
  cases.push_back(CheckCase("GrownWithoutImageWord", mz,
                            [](const ProgramFile& p) {
                              std::string b = appendInfection(p, 100);
                              // XOR with 0xFF flips every bit of byte 33, so that byte can never
                              // keep its old value.
                              b[33] = static_cast<char>(b[33] ^ 0xFF);
                              return b;
                            })
                      .shows({{2, "Size changed by 100 bytes!", false}})
                      .waits(1)
                      .ends(1)
                      .leaves(After::Unchanged));
  // A file that lost its first 16 bytes: the image word turns up 16 bytes before its
  // place, which would take a negative shift to undo. Refused; nothing changes.
  cases.push_back(
      CheckCase("NegativeShiftRefused", mz, [](const ProgramFile& p) { return p.bytes.substr(16); })
          .shows(corruptedLines(-16))
          .waits(1)
          .leaves(After::Unchanged));
  // A QZ.COM next to QZ.EXE. besides lists it because the check must leave it in C:\QZ, and the
  // run ends with exit code 1.
  cases.push_back(CheckCase("CompanionCom", mz, asIs)
                      .prepared([](TestMachine& tm) { tm.writeFile("C:\\QZ\\QZ.COM", "virus"); })
                      .shows(warningLine("Warning! A companion virus to this program was found!"))
                      .waits(1)
                      .ends(1)
                      .besides({"QZ.COM"}));
  // Started under a path that does not end in .EXE: the warning appears, exit code 1, and the file
  // at that path stays as installed.
  cases.push_back(CheckCase("PathWithoutExe", mz, asIs)
                      .startedAs("C:\\QZ\\QZ.BIN")
                      .shows(warningLine("Warning! A virus manipulates this program!"))
                      .waits(1)
                      .ends(1)
                      .leaves(After::Unchanged));
  // The program file is deleted after installing, so the warning appears and the file must still
  // be absent afterwards.
  cases.push_back(CheckCase("ProgramFileMissing", mz, asIs)
                      .prepared([](TestMachine& tm) { fs::remove(tm.hostPath("C:\\QZ\\QZ.EXE")); })
                      .shows(warningLine("Warning! A virus manipulates this program!"))
                      .waits(1)
                      .ends(1)
                      .leaves(After::Absent));
  // Not openable for reading and writing: the check is skipped without a word, even
  // though the header differs.
  cases.push_back(CheckCase("NotOpenableForWriting", mz, changedHeader)
                      .prepared([](TestMachine& tm) {
                        // The read-only attribute makes opening for reading and writing fail. The
                        // case expects no lines, no keys, no exit and the changed header left in
                        // place.
                        tm.pc().dos.setAttr("C:\\QZ\\QZ.EXE", platform::dos_attr::kReadOnly);
                      })
                      .leaves(After::Unchanged));
  return cases;
}

// Lets gtest print only the case name when it reports a parameter, instead of the fields.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class SelfCheckTable : public ::testing::TestWithParam<CheckCase> {};

// Order matters: the clean file is built, the found bytes are derived, installed and aged, prepare
// runs, and only then is the stamp read. The run itself must therefore keep exactly this stamp.
TEST_P(SelfCheckTable, ReportsAndLeavesTheFilesAsExpected) {
  const CheckCase& c = GetParam();
  const ProgramFile p = programOf(c.kind, c.kind == FileKind::Mz ? kMzSize : kElfSize);
  const std::string found = c.programFile(p);

  TestMachine tm;
  tm.args = c.args;
  installProgram(tm, p, found, c.programPath);
  ageFile(tm, c.programPath);
  if (c.prepare) c.prepare(tm);
  const auto stampBefore = dosStamp(tm, c.programPath);
  for (int i = 0; i < c.keyWaits; ++i) tm.key(keys::kEnter);

  const RunResult r = tm.run(startUpChecks);

  // The screen: the expected console lines, everything else blank.
  for (int row = 1; row <= 25; ++row) {
    // Every row defaults to 80 blanks. A row is replaced only by a case line with that row number.
    std::string expected(80, ' ');
    for (const auto& line : c.lines) {
      if (line.row == row) expected = centredRow(line.text);
    }
    EXPECT_EQ(tm.rowText(row), expected) << "row " << row;
  }
  for (const auto& line : c.lines) {
    // Taken as the first column of the centred text, for example "Press any key..." with 16
    // characters gives 41 - 17/2 = 33.
    const int column = 41 - static_cast<int>(line.text.size() + 1) / 2;
    EXPECT_EQ(tm.attrAt(column, line.row), line.bright ? 0x0F : 0x07) << line.text;
  }
  // The first line's row classifies the case: row 2 means a size report and row 1 means a warning,
  // and cases without lines expect no tones.
  const bool sizeLine = !c.lines.empty() && c.lines.front().row == 2;
  const bool warning = !c.lines.empty() && c.lines.front().row == 1;
  EXPECT_EQ(tm.toneCount(2000), sizeLine ? 1 : 0) << "one falling chirp with the size line";
  // 600 Hz starts both the beep and (on its way down) the chirp.
  EXPECT_EQ(tm.toneCount(600), (warning ? 1 : 0) + (sizeLine ? 1 : 0)) << "a beep with a warning";

  // How the run ends, after exactly the expected key waits.
  EXPECT_FALSE(r.scriptExhausted) << "waited for more keys than expected";
  // scriptExhausted means the run asked for a key after the queue was empty; scriptDone means
  // every queued key was taken.
  EXPECT_TRUE(tm.scriptDone()) << "waited for fewer keys than expected";
  // A run must halt exactly when the case names an exit code, and then with that code.
  EXPECT_EQ(r.halted, c.exitCode.has_value());
  if (c.exitCode) {
    EXPECT_EQ(r.exitCode, *c.exitCode);
  }

  // The program file: name, content, stamp.
  switch (c.after) {
    case After::Original:
      EXPECT_TRUE(tm.readFile(c.programPath) == p.bytes) << "not the original file";
      break;
    case After::Unchanged:
      EXPECT_TRUE(tm.readFile(c.programPath) == found) << "the file was changed";
      break;
    case After::Absent:
      EXPECT_FALSE(tm.exists(c.programPath));
      break;
  }
  // No stamp exists to compare once the file is gone.
  if (c.after != After::Absent) {
    EXPECT_EQ(dosStamp(tm, c.programPath), stampBefore) << "date-and-time stamp";
  }
  std::set<std::string> names;
  // The host directory behind C:\QZ must hold only the program file's name and the case's other
  // files. VIR-CODE is expected in C:\, not here.
  for (const auto& e : fs::directory_iterator(tm.hostPath("C:\\QZ"))) {
    names.insert(e.path().filename().string());
  }
  std::set<std::string> expectedNames = c.otherFiles;
  if (c.after != After::Absent)
    expectedNames.insert(fs::path(tm.hostPath(c.programPath)).filename());
  EXPECT_EQ(names, expectedNames);

  // The expected content is built from the found bytes. A case without virCode expects no VIR-CODE
  // file at all.
  const auto expectedVirCode = c.virCode ? c.virCode(found) : std::nullopt;
  if (expectedVirCode) {
    ASSERT_TRUE(tm.exists("C:\\VIR-CODE"));
    // The size is compared on its own first, so a length mismatch shows readable numbers before
    // the content check.
    EXPECT_EQ(tm.readFile("C:\\VIR-CODE").size(), expectedVirCode->size());
    EXPECT_TRUE(tm.readFile("C:\\VIR-CODE") == *expectedVirCode) << "VIR-CODE content";
  } else {
    EXPECT_FALSE(tm.exists("C:\\VIR-CODE"));
  }
}

// Test names are the kind prefix plus the case name, for example MzAppended100 and ElfAppended100.
INSTANTIATE_TEST_SUITE_P(Cases, SelfCheckTable, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<CheckCase>& test) {
                           return std::string(test.param.kind == FileKind::Mz ? "Mz" : "Elf") +
                                  test.param.name;
                         });

}  // namespace
}  // namespace qz::test
