// QZSCAN.EXE: each mode on a test machine, the report, VIR-CODE and the definitions file.
#include <gtest/gtest.h>

#include <fstream>

#include "tool_fixture.hpp"
#include "tools/common/dos_tree.hpp"
#include "tools/qzscan/sample_infections.hpp"
#include "tools/qzscan/scan_signature.hpp"

namespace qz::tools::test {
namespace {

class Qzscan : public ToolFixture {
 public:
  std::string greet = comProgram("Greetings!");
  std::string timer = mzProgram(2048, 11);
  std::string clean = comProgram("Nothing to see.");
  std::string eicar = std::string(qzscan::eicarTestString());

  // GREET.COM gets an appended infection and TIMER.EXE a prepended one, while CLEAN.COM and
  // EICAR.COM are stored as they are. The fields keep the uninfected programs so that later tests
  // can compare repaired files with them byte for byte.
  void SetUp() override {
    put("C:\\SAMPLES\\GREET.COM", qzscan::infectAppendedSample(greet));
    put("C:\\SAMPLES\\TIMER.EXE", qzscan::infectPrependedSample(timer));
    put("C:\\SAMPLES\\CLEAN.COM", clean);
    put("C:\\EICAR\\EICAR.COM", eicar);
  }
  // The programs as they were before the infections, secured by the integrity checker.
  void secureCleanSamples() {
    // The infected contents are read first because the next two writes replace them with the clean
    // programs for QZB to secure.
    const std::string greetNow = file("C:\\SAMPLES\\GREET.COM");
    const std::string timerNow = file("C:\\SAMPLES\\TIMER.EXE");
    put("C:\\SAMPLES\\GREET.COM", greet);
    put("C:\\SAMPLES\\TIMER.EXE", timer);
    // An ASSERT inside this helper only returns from the helper. The failure is still recorded,
    // but the calling test goes on running.
    ASSERT_EQ(qzb(" - C:\\SAMPLES/S"), kExitClean);
    // The infected files go back with an explicit stamp, so their date and time differ from those
    // QZB recorded. Method 2 later brings back the secured stamp, and Method 3 brings back this
    // one.
    put("C:\\SAMPLES\\GREET.COM", greetNow, 1700000000);
    put("C:\\SAMPLES\\TIMER.EXE", timerNow, 1700000000);
    // The files were rewritten in place behind the layer's back: no folder change shows it.
    tm.pc().dos.dropCaches();
  }
  // The report is read from the root of drive C, the place the scans below write it to.
  std::string report() { return file("C:\\QZSCAN.RPT"); }
  bool reported(const std::string& line) { return holds(report(), line); }
};

TEST_F(Qzscan, ScanReportsEveryInfectedFileAndChangesNothing) {
  // A scan without a mode reports, returns kExitFound when anything is infected and leaves every
  // file as it was.
  EXPECT_EQ(qzscan(" C:\\"), kExitFound);
  EXPECT_TRUE(reported("C:\\SAMPLES\\GREET.COM  infected: QZ-Test.Append")) << report();
  EXPECT_TRUE(reported("C:\\SAMPLES\\TIMER.EXE  infected: QZ-Test.Prepend"));
  EXPECT_TRUE(reported("C:\\EICAR\\EICAR.COM  infected: EICAR-Test-File"));
  // A file with no match does not appear in the report at all.
  EXPECT_EQ(report().find("CLEAN.COM"), std::string::npos);
  // The counts fit the four files from SetUp plus the one file that the C:\QZ scan counts. The
  // directories are the root, SAMPLES, EICAR and QZ.
  EXPECT_TRUE(reported("Summary: directories: 4, files: 5, infected: 3, unreadable: 0"))
      << report();
  EXPECT_EQ(file("C:\\SAMPLES\\GREET.COM"), qzscan::infectAppendedSample(greet));
  const std::string r = report();
  // Using rfind with start 0 checks that the report begins with this header. The three built-in
  // signatures are the two test infections and the EICAR file.
  EXPECT_EQ(r.rfind("QZSCAN scanner report\r\nDate: 2026-12-12  Time: 10:00:00\r\n"
                    "Program: C:\\QZ\\QZSCAN.EXE  Mode: Scan  Path: C:\\\r\n"
                    "Signatures: 3 (3 built in)\r\n",
                    0),
            0u)
      << r;
  // The summary also appears on the screen, not only in the report.
  EXPECT_NE(tm.stdoutText.find("Summary: directories: 4, files: 5, infected: 3"),
            std::string::npos);
}

TEST_F(Qzscan, CleanTreeGivesStatus0) {
  EXPECT_EQ(qzscan(" - C:\\QZ"), kExitClean);
  EXPECT_TRUE(reported("Summary: directories: 1, files: 1, infected: 0, unreadable: 0"))
      << report();
}

TEST_F(Qzscan, RemoveFollowsTheRecipesAndLeavesWhatHasNone) {
  // /R removes infections by recipe. EICAR.COM has no recipe, so it stays byte for byte as it was,
  // and the exit status still says something was found.
  EXPECT_EQ(qzscan(" C:\\/R"), kExitFound);
  EXPECT_EQ(file("C:\\SAMPLES\\GREET.COM"), greet);
  EXPECT_EQ(file("C:\\SAMPLES\\TIMER.EXE"), timer);
  EXPECT_EQ(file("C:\\EICAR\\EICAR.COM"), eicar);
  EXPECT_TRUE(reported("C:\\SAMPLES\\GREET.COM  infected: QZ-Test.Append - removed")) << report();
  EXPECT_TRUE(
      reported("C:\\EICAR\\EICAR.COM  infected: EICAR-Test-File - not removed: no removal "
               "recipe for EICAR-Test-File (use Delete, or Method 1 after QZB /S)"));
  // 2 + 1 accounts for all three infected files, split between repaired and left alone.
  EXPECT_TRUE(reported("disinfected: 2, not cleaned: 1"));
  // A rescan finds SAMPLES clean, which shows that both recipes removed all of the viral code.
  EXPECT_EQ(qzscan(" - C:\\SAMPLES"), kExitClean);
}

TEST_F(Qzscan, RemoveSaysWhetherTheResultIsTheSecuredProgram) {
  // The integrity data must exist before /R runs, so the removal result can be compared with the
  // secured program.
  secureCleanSamples();
  EXPECT_EQ(qzscan(" - C:\\SAMPLES/R"), kExitFound);
  EXPECT_TRUE(
      reported("C:\\SAMPLES\\GREET.COM  infected: QZ-Test.Append - removed (identical to "
               "the secured program)"))
      << report();
}

TEST_F(Qzscan, DeleteDeletesInfectedFilesOnly) {
  // The read-only attribute does not stop /D from deleting the file.
  tm.pc().dos.setAttr("C:\\EICAR\\EICAR.COM", platform::dos_attr::kReadOnly);
  EXPECT_EQ(qzscan(" C:\\/D"), kExitFound);
  EXPECT_FALSE(has("C:\\SAMPLES\\GREET.COM"));
  EXPECT_FALSE(has("C:\\SAMPLES\\TIMER.EXE"));
  EXPECT_FALSE(has("C:\\EICAR\\EICAR.COM"));
  EXPECT_TRUE(has("C:\\SAMPLES\\CLEAN.COM"));
  EXPECT_TRUE(reported("C:\\EICAR\\EICAR.COM  infected: EICAR-Test-File - deleted"));
}

TEST_F(Qzscan, Method1RepairsFromTheIntegrityCheckersData) {
  // Without QZB data, Method 1 refuses to repair and leaves the infected bytes in place, as the
  // check on GREET.COM below confirms.
  EXPECT_EQ(qzscan(" - C:\\SAMPLES/M1"), kExitFound);
  EXPECT_TRUE(
      reported("C:\\SAMPLES\\GREET.COM  infected: QZ-Test.Append - not repaired: no "
               "integrity data (secure the directory with QZB first)"))
      << report();
  EXPECT_EQ(file("C:\\SAMPLES\\GREET.COM"), qzscan::infectAppendedSample(greet));

  secureCleanSamples();
  EXPECT_EQ(qzscan(" - C:\\SAMPLES/M1"), kExitFound);
  EXPECT_EQ(file("C:\\SAMPLES\\GREET.COM"), greet);
  EXPECT_EQ(file("C:\\SAMPLES\\TIMER.EXE"), timer);
  // TIMER.EXE carries 512 prepended bytes, and Method 1 strips exactly that many.
  EXPECT_TRUE(
      reported("C:\\SAMPLES\\TIMER.EXE  infected: QZ-Test.Prepend - repaired: prepended "
               "code removed (512 bytes)"))
      << report();
  EXPECT_FALSE(has("C:\\QZSAVE"));  // Method 1 keeps no copies
  // QZB finding the directory clean confirms that the repaired files match what it secured.
  EXPECT_EQ(qzb(" - C:\\SAMPLES"), kExitClean) << file("C:\\QZB.RPT");
}

TEST_F(Qzscan, Method2KeepsCopiesAndMethod3PutsThemBack) {
  secureCleanSamples();
  const std::string greetInfected = file("C:\\SAMPLES\\GREET.COM");
  const std::string timerInfected = file("C:\\SAMPLES\\TIMER.EXE");
  // The lambda gives the DOS date and time of a listed file, or (0, 0) when the name is not in
  // SAMPLES.
  const auto stampOf = [&](const char* name) {
    for (const auto& f : listDirectory(tm.pc().dos, "C:\\SAMPLES").files) {
      if (f.name == name) return std::make_pair(f.date(), f.time());
    }
    return std::make_pair<std::uint16_t, std::uint16_t>(0, 0);
  };
  const auto infectedStamp = stampOf("GREET.COM");
  EXPECT_EQ(qzscan(" - C:\\SAMPLES/M2"), kExitFound);
  // Method 2 restores the stamp that QZB recorded, not the infected file's stamp.
  EXPECT_NE(stampOf("GREET.COM"), infectedStamp);  // the secured program's own stamp
  EXPECT_EQ(file("C:\\SAMPLES\\GREET.COM"), greet);
  EXPECT_EQ(file("C:\\SAMPLES\\TIMER.EXE"), timer);
  EXPECT_TRUE(
      reported("C:\\SAMPLES\\GREET.COM  infected: QZ-Test.Append - repaired: appended code "
               "removed (48 bytes), copy kept as C:\\QZSAVE\\00000001.SAV"))
      << report();
  // The repaired file's infected version goes to C:\QZSAVE under a sequence number, one copy for
  // each repaired file.
  EXPECT_TRUE(reported("repaired: 2, copies kept: 2"));
  // A later scan of the whole drive does not count the kept copies.
  EXPECT_EQ(qzscan(" C:\\"), kExitFound);
  EXPECT_NE(report().find("infected: 1,"), std::string::npos) << report();

  // Method 3 restores the infected copies, deletes C:\QZSAVE once it holds nothing, and returns
  // kExitClean.
  EXPECT_EQ(qzscan(" - C:\\SAMPLES/M3"), kExitClean);
  EXPECT_EQ(file("C:\\SAMPLES\\GREET.COM"), greetInfected);
  EXPECT_EQ(file("C:\\SAMPLES\\TIMER.EXE"), timerInfected);
  EXPECT_TRUE(reported("C:\\SAMPLES\\TIMER.EXE  put back as it was before Method 2")) << report();
  EXPECT_FALSE(has("C:\\QZSAVE"));
  // The date and time of the infected files come back too.
  EXPECT_EQ(stampOf("GREET.COM"), infectedStamp);
}

TEST_F(Qzscan, Method3PutsBackOnlyCopiesBelowTheChosenDirectory) {
  put("C:\\OTHER\\GREET.COM", qzscan::infectAppendedSample(greet));
  secureCleanSamples();
  put("C:\\OTHER\\GREET.COM", greet);
  ASSERT_EQ(qzb(" - C:\\OTHER/S"), kExitClean);
  put("C:\\OTHER\\GREET.COM", qzscan::infectAppendedSample(greet));
  EXPECT_EQ(qzscan(" C:\\/M2"), kExitFound);
  // Method 3 limited to C:\OTHER restores only that copy. SAMPLES stays repaired and the list file
  // remains for the copy still kept.
  EXPECT_EQ(qzscan(" - C:\\OTHER/M3"), kExitClean);
  EXPECT_EQ(file("C:\\OTHER\\GREET.COM"), qzscan::infectAppendedSample(greet));
  EXPECT_EQ(file("C:\\SAMPLES\\GREET.COM"), greet);
  EXPECT_TRUE(has("C:\\QZSAVE\\QZSAVE.LST"));
  // The second Method 3 over the whole drive restores the remaining copy, after which C:\QZSAVE is
  // removed.
  EXPECT_EQ(qzscan(" C:\\/M3"), kExitClean);
  EXPECT_EQ(file("C:\\SAMPLES\\GREET.COM"), qzscan::infectAppendedSample(greet));
  EXPECT_FALSE(has("C:\\QZSAVE"));
}

TEST_F(Qzscan, VirCodeInTheRootIsExaminedToo) {
  // The EICAR string is placed at offset 30 (28 + 2) inside VIR-CODE, so it is found even though
  // it does not start the file. VIR-CODE is examined although the scan covers only C:\SAMPLES.
  put("C:\\VIR-CODE", std::string(28, 'h') + "xx" + eicar);
  EXPECT_EQ(qzscan(" - C:\\SAMPLES"), kExitFound);
  EXPECT_TRUE(reported("C:\\VIR-CODE  infected: EICAR-Test-File")) << report();
  // Content that matches no signature gets its own line instead of an infection line.
  put("C:\\VIR-CODE", "unknown foreign code");
  qzscan(" - C:\\SAMPLES");
  EXPECT_TRUE(
      reported("C:\\VIR-CODE  code cut out by the shell's self-check: no known virus in "
               "it; keep it for analysis"))
      << report();
}

TEST_F(Qzscan, DefinitionsFileBesideTheProgramAddsSignatures) {
  put("C:\\QZ\\QZSCAN.DEF",
      "; local signatures\r\nLocal.Marker | any | \"MARK\" {0-8} \"ED-BY-TEST\"\r\n"
      "Broken | any | 12\r\n");
  put("C:\\DATA\\NOTE.TXT", "this file is MARK...ED-BY-TEST here");
  EXPECT_EQ(qzscan(" - C:\\DATA"), kExitFound);
  EXPECT_TRUE(reported("C:\\DATA\\NOTE.TXT  infected: Local.Marker")) << report();
  EXPECT_TRUE(
      reported("C:\\QZ\\QZSCAN.DEF line 3: the pattern needs a run of at least 4 exact "
               "bytes (line ignored)"));
  EXPECT_NE(report().find("Signatures: 4 (3 built in, 1 from QZSCAN.DEF)"), std::string::npos);
}

// Signature files in the formats other scanners keep: body patterns (.NDB) and whole-file
// hashes (.HDB MD5, .HSB SHA-1 and SHA-256), each counted in the header by file; bad and
// unsupported lines are named with their file and line and the rest still work.
TEST_F(Qzscan, NdbHdbAndHsbFilesBesideTheProgramAddSignatures) {
  put("C:\\QZ\\LOCAL.NDB",
      "Ndb.Marker:0:*:4d41524b{0-8}45442d42592d(54|55)4553\n"
      "Ndb.Pe:1:*:4d41524b4544\n"
      "Ndb.Ep:0:EP+0:4d41524b4544\n"
      "Ndb.Later:0:*:41424344:999\n");
  // "hello\n" as MD5, "bye\n" as SHA-1, "end\n" as SHA-256 (sizes 6, 4, 4).
  put("C:\\QZ\\LOCAL.HDB", "b1946ac92492d2347c6235b4d2611184:6:Hdb.Hello\nnot-a-hash:6:Bad\n");
  // All three lines are accepted. Hsb.Other names a size of 5 that matches none of the files, and
  // the uppercase hex of Hsb.End still matches.
  put("C:\\QZ\\LOCAL.HSB",
      "b9e6cc3f7a6b1b7b9f9a0e1c3a5b6f6d1f1e7c2a:5:Hsb.Other\n"
      "ee9e51458f4642f48efe956962058245ee7127b1:4:Hsb.Bye\n"
      "48332FE667BC51AC4A51BA0EFE734441C90DEF55C60A26D7DB275ECBBCF42F15:4:Hsb.End\n");
  put("C:\\DATA\\NOTE.TXT", "this file is MARK...ED-BY-TEST here");
  put("C:\\DATA\\HELLO.TXT", "hello\n");
  // HELLO2.TXT has the same size as HELLO.TXT but different bytes, so the MD5 entry does not match
  // it.
  put("C:\\DATA\\HELLO2.TXT", "hellO\n");
  put("C:\\DATA\\BYE.TXT", "bye\n");
  put("C:\\DATA\\END.TXT", "end\n");
  EXPECT_EQ(qzscan(" - C:\\DATA"), kExitFound);
  EXPECT_TRUE(reported("C:\\DATA\\NOTE.TXT  infected: Ndb.Marker")) << report();
  EXPECT_TRUE(reported("C:\\DATA\\HELLO.TXT  infected: Hdb.Hello")) << report();
  EXPECT_TRUE(reported("C:\\DATA\\BYE.TXT  infected: Hsb.Bye")) << report();
  EXPECT_TRUE(reported("C:\\DATA\\END.TXT  infected: Hsb.End")) << report();
  EXPECT_EQ(report().find("HELLO2.TXT"), std::string::npos);
  // 3 built in, plus 1 each from the NDB and HDB files, plus 3 from the HSB file, gives 8. The
  // header wraps before the HSB count, so it is checked as two pieces.
  EXPECT_TRUE(reported("Signatures: 8 (3 built in, 1 from LOCAL.NDB, 1 from LOCAL.HDB,"))
      << report();
  EXPECT_TRUE(reported("  3 from LOCAL.HSB)")) << report();
  EXPECT_TRUE(
      reported("C:\\QZ\\LOCAL.NDB line 2: target type 1 is not supported (only 0, any "
               "file) (line ignored)"))
      << report();
  EXPECT_NE(report().find("C:\\QZ\\LOCAL.NDB line 3: offset \"EP+0\" is not supported"),
            std::string::npos);
  EXPECT_TRUE(
      reported("C:\\QZ\\LOCAL.NDB: 1 signatures skipped, written for other "
               "functionality levels"));
  EXPECT_TRUE(
      reported("C:\\QZ\\LOCAL.HDB line 2: an .hdb line starts with an MD5 hash (32 "
               "hex digits) (line ignored)"));
}

TEST_F(Qzscan, ArgumentTextsAndReportPlace) {
  // S: is a substituted drive. The report for its scan must not be written there.
  tm.addDrive('S').subst = true;
  // Each of these tails is rejected with kExitUsage and only the usage text on the screen.
  for (const char* tail :
       {"", " C:\\/M4", " C:\\/S", " C:\\ DAILY", " -", " C:\\ /R /D", " --version"}) {
    EXPECT_EQ(qzscan(tail), kExitUsage) << tail;
    EXPECT_EQ(tm.stdoutText, std::string(qzscan::kUsage) + "\r\n");
  }
  // A missing path gives kExitNoWork, and the reason is still written to the report.
  EXPECT_EQ(qzscan(" - C:\\MISSING"), qzscan::kExitNoWork);
  EXPECT_TRUE(reported("Path not found: C:\\MISSING"));

  put("S:\\EICAR.TXT", eicar);
  // The report for the S: scan goes to the program's directory, C:\QZ, instead of the scanned
  // drive.
  EXPECT_EQ(qzscan(" S:\\"), kExitFound);
  EXPECT_NE(file("C:\\QZ\\QZSCAN.RPT").find("S:\\EICAR.TXT  infected: EICAR-Test-File"),
            std::string::npos);
  EXPECT_FALSE(has("S:\\QZSCAN.RPT"));
}

TEST_F(Qzscan, InfectedBootRecordIsReported) {
  // The image is a 512-byte boot sector of zeros with the EICAR string at offset 100. It becomes
  // hard disk 1 through tm.config.hd0.
  std::string mbr(512, '\0');
  mbr.replace(100, eicar.size(), eicar);
  const auto image = tm.root() / "hd0.img";
  std::ofstream(image, std::ios::binary).write(mbr.data(), 512);
  tm.config.hd0 = image;
  // The boot record is examined even though the chosen path is just C:\QZ.
  EXPECT_EQ(qzscan(" - C:\\QZ"), kExitFound);
  EXPECT_TRUE(reported("Master boot record of hard disk 1  infected: EICAR-Test-File")) << report();
}

}  // namespace
}  // namespace qz::tools::test

namespace qz::tools::test {
namespace {

TEST_F(Qzscan, CtrlCStopsTheScan) {
  // The key is queued before the run. With /D, the stop must come before any deletion, so
  // EICAR.COM is still present afterwards.
  tm.at(0).key(0x2E03);
  EXPECT_EQ(qzscan(" C:\\/D"), qzscan::kExitNoWork);
  EXPECT_TRUE(has("C:\\EICAR\\EICAR.COM"));
  EXPECT_TRUE(reported("Stopped by the user: the rest of the tree was left alone.")) << report();
}

}  // namespace
}  // namespace qz::tools::test
