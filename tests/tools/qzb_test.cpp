// QZB.EXE: secure, validate, restore, delete and remove on a test machine.
#include <gtest/gtest.h>

#include "tool_fixture.hpp"
#include "tools/common/integrity_data.hpp"
#include "tools/qzscan/sample_infections.hpp"

namespace qz::tools::test {
namespace {

using qzb::Frequency;

// Every test starts from the same tree: two programs and a text file in C:\DOS, one program in
// C:\DOS\SUB and one in C:\QZ, and none in the root; com and mz keep the secured bytes for later
// comparison or change.
class Qzb : public ToolFixture {
 public:
  std::string com = comProgram();
  std::string mz = mzProgram(1536);

  void SetUp() override {
    put("C:\\DOS\\HELLO.COM", com);
    put("C:\\DOS\\SUMS.EXE", mz);
    put("C:\\DOS\\README.TXT", "not a program");
    put("C:\\DOS\\SUB\\DRIVER.SYS", mzProgram(640, 9));
    put("C:\\QZ\\QZ.EXE", mzProgram(1024));
  }
  // history() gives an empty string while C:\QZB.HIS does not exist, so a test can compare it
  // before any validation.
  std::string report() { return file("C:\\QZB.RPT"); }
  std::string history() { return has("C:\\QZB.HIS") ? file("C:\\QZB.HIS") : std::string(); }
};

TEST_F(Qzb, SecureThenValidateFindsEverythingUnchanged) {
  // Securing the whole drive walks four directories (the root, DOS, DOS\SUB and QZ) and four
  // programs; README.TXT is not counted, and only the three directories holding programs get a
  // signatures file.
  ASSERT_EQ(qzb(" C:\\/S"), kExitClean) << tm.stdoutText;
  EXPECT_TRUE(has("C:\\DOS\\QZB.KWD"));
  EXPECT_TRUE(has("C:\\DOS\\SUB\\QZB.KWD"));
  EXPECT_TRUE(has("C:\\QZ\\QZB.KWD"));
  EXPECT_FALSE(has("C:\\QZB.KWD"));  // the root holds no programs
  EXPECT_TRUE(
      holds(report(), "Summary: directories: 4, programs secured: 4, signature files written: 3"))
      << report();

  // Validation right after securing must find all four programs unchanged and nothing new, missing
  // or unreadable.
  ASSERT_EQ(qzb(" C:\\"), kExitClean) << tm.stdoutText;
  EXPECT_TRUE(holds(report(),
                    "Summary: directories: 4, programs: 4, unchanged: 4, changed: 0, new: 0, "
                    "missing: 0, unreadable: 0"))
      << report();
  // The signatures file holds every program of its directory, recovery data included.
  std::vector<ProgramRecord> records;
  ASSERT_EQ(loadSignatures(tm.pc().dos, "C:\\DOS\\QZB.KWD", records), SignatureLoad::Ok);
  ASSERT_EQ(records.size(), 2u);
  const ProgramRecord* sums = findRecord(records, "SUMS.EXE");
  ASSERT_NE(sums, nullptr);
  EXPECT_TRUE(sums->mz);
  // For an MZ program the stored recovery bytes are file bytes 0 to 27 followed by bytes 33 and
  // 34; for the COM program they are its first 64 bytes.
  EXPECT_EQ(sums->recovery, mz.substr(0, 28) + mz.substr(33, 2));
  EXPECT_EQ(sums->digest, Sha256::of(mz));
  const ProgramRecord* hello = findRecord(records, "HELLO.COM");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->recovery, com.substr(0, 64));
  EXPECT_EQ(hello->size, com.size());
}

TEST_F(Qzb, ReportStartsWithDateTimeProgramModeAndPathAndGoesToTheDriveRoot) {
  // The path C:\DOS with /S covers DOS and DOS\SUB, two directories and three programs, yet the
  // report still goes to C:\QZB.RPT at the drive root.
  ASSERT_EQ(qzb(" - C:\\DOS/S"), kExitClean);
  const std::string r = report();
  EXPECT_EQ(r.rfind("QZB integrity checker report\r\nDate: 2026-12-12  Time: 10:00:00\r\n"
                    "Program: C:\\QZ\\QZB.EXE  Mode: Secure  Path: C:\\DOS\\\r\n",
                    0),
            0u)
      << r;
  // Each directory gets its own line: the path, two blanks, then its count.
  EXPECT_NE(r.find("C:\\DOS\\  2 programs secured\r\n"), std::string::npos);
  EXPECT_NE(r.find("C:\\DOS\\SUB\\  1 programs secured\r\n"), std::string::npos);
  EXPECT_FALSE(has("C:\\QZ\\QZB.KWD"));  // outside the chosen directory
  // The screen shows the same summary.
  EXPECT_NE(tm.stdoutText.find("Summary: directories: 2, programs secured: 3"), std::string::npos);
}

TEST_F(Qzb, EachKindOfChangeIsNamed) {
  struct Case {
    const char* what;
    const char* path;
    std::function<void(Qzb&)> change;
    const char* expected;  // the report line after the path
    int status;
  };
  // Worked numbers: cutting com to 690 bytes must read "shrunk by 10 bytes", so com holds 700; the
  // appended sample adds 48 bytes and alters the header. A new time stamp alone leaves the program
  // unchanged and the status clean, a new file is reported yet clean, and a missing program is a
  // finding.
  const std::vector<Case> cases = {
      {"grown", "C:\\DOS\\HELLO.COM", [](Qzb& t) { t.put("C:\\DOS\\HELLO.COM", t.com + "xyz"); },
       "changed: size grown by 3 bytes", kExitFound},
      {"shrunk", "C:\\DOS\\HELLO.COM",
       [](Qzb& t) { t.put("C:\\DOS\\HELLO.COM", t.com.substr(0, 690)); },
       "changed: size shrunk by 10 bytes", kExitFound},
      {"header", "C:\\DOS\\SUMS.EXE",
       [](Qzb& t) {
         std::string m = t.mz;
         // Byte 20 lies inside the recovered leading bytes and the size stays the same, so the
         // change shows as a header change.
         m[20] = '\x55';  // initial IP
         t.put("C:\\DOS\\SUMS.EXE", m);
       },
       "changed: header changed", kExitFound},
      {"content", "C:\\DOS\\SUMS.EXE",
       [](Qzb& t) {
         std::string m = t.mz;
         // Byte 900 lies past the recovered leading bytes and the size is kept, so only the
         // content digest reveals it.
         m[900] ^= 1;
         t.put("C:\\DOS\\SUMS.EXE", m);
       },
       "changed: content changed", kExitFound},
      {"grown and header", "C:\\DOS\\HELLO.COM",
       [](Qzb& t) { t.put("C:\\DOS\\HELLO.COM", qzscan::infectAppendedSample(t.com)); },
       "changed: size grown by 48 bytes, header changed", kExitFound},
      {"date only", "C:\\DOS\\HELLO.COM",
       [](Qzb& t) { t.put("C:\\DOS\\HELLO.COM", t.com, 1700000000); },
       "unchanged (only date and time changed)", kExitClean},
      {"stamp too", "C:\\DOS\\HELLO.COM",
       [](Qzb& t) { t.put("C:\\DOS\\HELLO.COM", t.com + "!", 1700000000); },
       "changed: size grown by 1 bytes, date and time changed", kExitFound},
      {"new", "C:\\DOS\\NEW.BAT", [](Qzb& t) { t.put("C:\\DOS\\NEW.BAT", "@echo off\r\n"); }, "new",
       kExitClean},
      {"missing", "C:\\DOS\\HELLO.COM",
       [](Qzb& t) { std::filesystem::remove(t.tm.hostPath("C:\\DOS\\HELLO.COM")); }, "missing",
       kExitFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp rewrites the five files with their first bytes and stamps, undoing the previous case;
    // NEW.BAT is not among them and is removed here so that each round secures the same tree.
    SetUp();  // the programs as they were, with their old time stamps
    std::filesystem::remove(tm.hostPath("C:\\DOS\\NEW.BAT"));
    ASSERT_EQ(qzb(" C:\\/S"), kExitClean);
    c.change(*this);
    EXPECT_EQ(qzb(" C:\\"), c.status) << tm.stdoutText;
    EXPECT_NE(report().find(std::string(c.path) + "  " + c.expected + "\r\n"), std::string::npos)
        << report();
  }
}

// Each entry damages C:\DOS\QZB.KWD a different way, from one flipped bit to a wholly different
// text; every one must be reported as not trusted rather than read.
TEST_F(Qzb, DamagedSignaturesFileIsReportedNeverTrusted) {
  const std::vector<std::pair<const char*, std::function<std::string(std::string)>>> damage = {
      {"flipped byte",
       [](std::string s) {
         s[20] ^= 0x10;
         return s;
       }},
      {"cut short", [](std::string s) { return s.substr(0, s.size() - 5); }},
      {"byte added", [](std::string s) { return s + "!"; }},
      {"emptied", [](std::string) { return std::string(); }},
      {"other text", [](std::string) { return std::string("HELLO.COM 700 ok\r\n"); }},
  };
  for (const auto& [what, change] : damage) {
    SCOPED_TRACE(what);
    ASSERT_EQ(qzb(" C:\\/S"), kExitClean);
    // HELLO.COM then gets no report line at all, so the finding status comes from the damaged
    // signatures file alone.
    put("C:\\DOS\\HELLO.COM", com + "virus");  // a real change that must not go unseen
    put("C:\\DOS\\QZB.KWD", change(file("C:\\DOS\\QZB.KWD")));
    EXPECT_EQ(qzb(" C:\\"), kExitFound);
    EXPECT_NE(report().find("C:\\DOS\\QZB.KWD  signatures file damaged or edited: not trusted"),
              std::string::npos)
        << report();
    EXPECT_EQ(report().find("HELLO.COM  "), std::string::npos);
    // Restore does not act on untrusted data either.
    EXPECT_EQ(qzb(" C:\\/R"), kExitFound);
    EXPECT_EQ(file("C:\\DOS\\HELLO.COM"), com + "virus");
    put("C:\\DOS\\HELLO.COM", com);
  }
}

TEST_F(Qzb, SkipEntriesAndSignatureNameComeFromQzbIni) {
  // The INI renames the signatures file to CHECKS.DAT and skips HELLO.COM and the SUB directory; a
  // lower-case key with blanks around = is accepted, and "sub" matches SUB.
  put("C:\\QZ\\QZB.INI", "SIG=CHECKS.DAT\r\nSKIP=HELLO.COM\r\nskip = sub\r\n");
  ASSERT_EQ(qzb(" C:\\/S"), kExitClean);
  EXPECT_TRUE(has("C:\\DOS\\CHECKS.DAT"));
  EXPECT_FALSE(has("C:\\DOS\\QZB.KWD"));
  EXPECT_FALSE(has("C:\\DOS\\SUB\\CHECKS.DAT"));
  std::vector<ProgramRecord> records;
  ASSERT_EQ(loadSignatures(tm.pc().dos, "C:\\DOS\\CHECKS.DAT", records), SignatureLoad::Ok);
  ASSERT_EQ(records.size(), 1u);
  // Only SUMS.EXE is recorded for C:\DOS, and SUB gets no signatures file.
  EXPECT_EQ(records[0].name, "SUMS.EXE");
  // Changes to skipped entries go unreported.
  put("C:\\DOS\\HELLO.COM", com + "changed");
  put("C:\\DOS\\SUB\\DRIVER.SYS", "changed");
  // Changes inside both skipped entries leave validation clean; the two skipped entries are
  // HELLO.COM and SUB.
  EXPECT_EQ(qzb(" C:\\"), kExitClean) << report();
  EXPECT_NE(report().find("skipped: 2"), std::string::npos) << report();
}

// Each case secures, infects one program and gives it a new time stamp, then restores with /R; the
// status is still a finding because a change was found, and the bytes must equal the secured ones.
TEST_F(Qzb, RestoreGivesBackTheSecuredBytes) {
  struct Case {
    const char* what;
    const char* path;
    std::function<std::string(const std::string&)> infect;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"appended to a COM program", "C:\\DOS\\HELLO.COM",
       [](const std::string& p) { return qzscan::infectAppendedSample(p); },
       "restored: appended code removed (48 bytes)"},
      {"prepended to an MZ program", "C:\\DOS\\SUMS.EXE",
       [](const std::string& p) { return qzscan::infectPrependedSample(p); },
       "restored: prepended code removed (512 bytes)"},
      {"appended to an MZ program, header rewritten", "C:\\DOS\\SUMS.EXE",
       [](const std::string& p) {
         // The rewritten header fields all lie inside the 28 recovered leading bytes, so cutting
         // the 777 appended bytes and writing those back must give the original.
         std::string v = p + std::string(777, '\xCC');
         v[4] = '\x09';   // page count
         v[20] = '\x10';  // IP into the appended code
         v[22] = '\x60';  // CS
         return v;
       },
       "restored: appended code removed (777 bytes)"},
      {"prepended to a COM program", "C:\\DOS\\HELLO.COM",
       [](const std::string& p) { return std::string(300, '\x90') + p; },
       "restored: prepended code removed (300 bytes)"},
      {"header damaged, same size", "C:\\DOS\\SUMS.EXE",
       [](const std::string& p) {
         std::string v = p;
         // Byte 14 is inside the recovered leading bytes and the size is unchanged, so only those
         // bytes are written back.
         v[14] = '\x77';
         return v;
       },
       "restored: leading bytes put back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = file(c.path);
    ASSERT_EQ(qzb(" C:\\/S"), kExitClean);
    put(c.path, c.infect(original), 1700000000);
    EXPECT_EQ(qzb(" C:\\/R"), kExitFound) << tm.stdoutText;
    EXPECT_NE(report().find(std::string(c.path) + "  " + c.line), std::string::npos) << report();
    EXPECT_EQ(file(c.path), original);
    // Validation agrees afterwards, date and time included.
    EXPECT_EQ(qzb(" C:\\"), kExitClean) << report();
    // Restore also put back the secured date and time, since the infected copy carried a different
    // stamp.
    EXPECT_EQ(report().find("date and time"), std::string::npos) << report();
  }
}

TEST_F(Qzb, RepairIsRefusedWhenTheResultWouldNotHaveTheStoredDigest) {
  ASSERT_EQ(qzb(" C:\\/S"), kExitClean);
  std::string infected = qzscan::infectAppendedSample(com);
  // Byte 200 lies beyond the 64 recovery bytes of a COM program, so no cut plus rewrite reaches
  // the stored digest and the file must stay untouched.
  infected[200] ^= 0x20;  // the virus also changed a byte inside the program
  put("C:\\DOS\\HELLO.COM", infected);
  EXPECT_EQ(qzb(" C:\\/R"), kExitFound);
  EXPECT_NE(report().find("C:\\DOS\\HELLO.COM  not restorable: no repair gives the stored digest"),
            std::string::npos)
      << report();
  EXPECT_EQ(file("C:\\DOS\\HELLO.COM"), infected);
  // A shrunken program cannot be restored either.
  put("C:\\DOS\\HELLO.COM", com.substr(0, 100));
  EXPECT_EQ(qzb(" C:\\/R"), kExitFound);
  EXPECT_NE(report().find("not restorable: smaller than when secured"), std::string::npos);
}

// /D deletes SUMS.EXE, whose flipped byte 1000 is beyond the recovery bytes, even though it is
// read-only; it keeps HELLO.COM because Restore could repair it, and leaves the unchanged
// DRIVER.SYS alone.
TEST_F(Qzb, DeleteRemovesOnlyChangedProgramsThatCannotBeRestored) {
  ASSERT_EQ(qzb(" C:\\/S"), kExitClean);
  put("C:\\DOS\\HELLO.COM", qzscan::infectAppendedSample(com));  // restorable
  std::string broken = mz;
  broken[1000] ^= 1;
  put("C:\\DOS\\SUMS.EXE", broken);  // not restorable
  tm.pc().dos.setAttr("C:\\DOS\\SUMS.EXE", platform::dos_attr::kReadOnly);
  EXPECT_EQ(qzb(" C:\\/D"), kExitFound);
  EXPECT_TRUE(has("C:\\DOS\\HELLO.COM"));
  EXPECT_FALSE(has("C:\\DOS\\SUMS.EXE"));
  EXPECT_TRUE(has("C:\\DOS\\SUB\\DRIVER.SYS"));
  EXPECT_NE(report().find("C:\\DOS\\HELLO.COM  changed but restorable: kept (use Restore)"),
            std::string::npos);
  EXPECT_NE(report().find("C:\\DOS\\SUMS.EXE  deleted (not restorable"), std::string::npos)
      << report();
}

// /V on C:\DOS removes both signatures files of that subtree, the read-only one included, keeps
// the one in C:\QZ and touches no program.
TEST_F(Qzb, RemoveDeletesTheSignatureFilesOfTheTree) {
  ASSERT_EQ(qzb(" C:\\/S"), kExitClean);
  tm.pc().dos.setAttr("C:\\DOS\\SUB\\QZB.KWD", platform::dos_attr::kReadOnly);
  EXPECT_EQ(qzb(" - C:\\DOS/V"), kExitClean);
  EXPECT_FALSE(has("C:\\DOS\\QZB.KWD"));
  EXPECT_FALSE(has("C:\\DOS\\SUB\\QZB.KWD"));
  EXPECT_TRUE(has("C:\\QZ\\QZB.KWD"));
  EXPECT_NE(report().find("C:\\DOS\\SUB\\QZB.KWD  removed"), std::string::npos);
  EXPECT_NE(report().find("signature files removed: 2"), std::string::npos);
  EXPECT_TRUE(has("C:\\DOS\\HELLO.COM"));
}

// The first DAILY run validates and writes a history line; a second run on the same day skips, so
// a change made meanwhile stays unseen and the status is clean; a day later the run is due again
// and reports the change.
TEST_F(Qzb, ValidateKeepsAHistoryAndDailyRunsOncePerDay) {
  ASSERT_EQ(qzb(" C:\\/S"), kExitClean);
  EXPECT_EQ(history(), "");  // only validation writes history
  ASSERT_EQ(qzb(" C:\\ DAILY"), kExitClean);
  EXPECT_EQ(history().rfind("2026-12-12 10:00:00 Validate C:\\: directories: 4, programs: 4", 0),
            0u)
      << history();
  const std::string first = history();
  put("C:\\DOS\\HELLO.COM", com + "late change");
  EXPECT_EQ(qzb(" C:\\ DAILY"), kExitClean);  // not due again today
  EXPECT_EQ(history(), first);
  EXPECT_NE(tm.stdoutText.find("already validated today"), std::string::npos);
  tm.pc().delay(24u * 3600 * 1000);  // the next day
  EXPECT_EQ(qzb(" C:\\ DAILY"), kExitFound);
  EXPECT_NE(history().find("2026-12-13 10:00:00 Validate C:\\"), std::string::npos) << history();
}

// The garbage line is skipped and the last valid line gives the day of the last run. Daily is due
// on the next calendar day although that run was just before midnight, Weekly seven days later,
// also across a year; a today before the last run counts as due, Always is always due, and an
// empty history means due.
TEST(QzbFrequency, DueFromTheDateOfTheLastRun) {
  const std::string history =
      "2026-12-01 09:00:00 Validate C:\\: ...\r\n"
      "garbage line\r\n"
      "2026-12-10 23:59:00 Validate C:\\: ...\r\n";
  struct Case {
    Frequency frequency;
    CalendarDate today;
    bool due;
  };
  const Case cases[] = {
      {Frequency::Daily, {2026, 12, 10}, false},  {Frequency::Daily, {2026, 12, 11}, true},
      {Frequency::Weekly, {2026, 12, 16}, false}, {Frequency::Weekly, {2026, 12, 17}, true},
      {Frequency::Weekly, {2027, 1, 2}, true},    {Frequency::Daily, {2026, 12, 9}, true},
      {Frequency::Always, {2026, 12, 10}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qzb::validationDue(c.frequency, history, c.today), c.due)
        << dateText(c.today) << " frequency " << static_cast<int>(c.frequency);
  }
  EXPECT_TRUE(qzb::validationDue(Frequency::Daily, "", {2026, 12, 10}));
}

// Each tail must be refused: nothing, a lone dash, an unknown or doubled switch, a frequency with
// /S, an unknown or doubled frequency, switches apart with blanks, and options in other styles;
// the output is the usage line alone.
TEST_F(Qzb, WrongArgumentTextsGetTheUsageLineAndStatus2) {
  for (const char* tail : {"", " -", " C:\\/X", " C:\\/S DAILY", " C:\\ HOURLY", " C:\\/S/R",
                           " C:\\ DAILY WEEKLY", " C:\\ /S /R", " --help", " -x C:\\"}) {
    EXPECT_EQ(qzb(tail), kExitUsage) << tail;
    EXPECT_EQ(tm.stdoutText, std::string(qzb::kUsage) + "\r\n") << tail;
  }
  // No refused run writes a report.
  EXPECT_FALSE(has("C:\\QZB.RPT"));
}

// A path that does not exist ends with kExitNoWork and is still named in the report.
TEST_F(Qzb, MissingPathIsReportedWithStatus3) {
  EXPECT_EQ(qzb(" - C:\\NOWHERE"), qzb::kExitNoWork);
  EXPECT_NE(report().find("Path not found: C:\\NOWHERE"), std::string::npos);
}

// On a remote drive the signatures file stays beside the program, but the report goes to C:\QZ
// instead of the drive root.
TEST_F(Qzb, ReportsOfARemoteDriveGoToTheHomeDirectory) {
  tm.addDrive('N').remote = true;
  put("N:\\APP\\TOOL.EXE", mz);
  ASSERT_EQ(qzb(" N:\\/S"), kExitClean);
  EXPECT_TRUE(has("C:\\QZ\\QZB.RPT"));
  EXPECT_FALSE(has("N:\\QZB.RPT"));
  EXPECT_TRUE(has("N:\\APP\\QZB.KWD"));
}

}  // namespace
}  // namespace qz::tools::test

namespace qz::tools::test {
namespace {

TEST_F(Qzb, EscStopsTheRunAndTheReportSaysSo) {
  // The Esc key of the test's name is queued before the run, which then stops before C:\DOS gets a
  // signatures file.
  tm.at(0).key(0x011B);
  EXPECT_EQ(qzb(" C:\\/S"), qzb::kExitNoWork);
  EXPECT_FALSE(has("C:\\DOS\\QZB.KWD"));
  EXPECT_NE(report().find("Stopped by the user: the rest of the tree was left alone.\r\n"),
            std::string::npos)
      << report();
}

}  // namespace
}  // namespace qz::tools::test
