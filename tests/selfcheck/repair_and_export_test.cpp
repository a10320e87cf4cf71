// The maintenance export, and the repair under adverse conditions: a resident virus after
// a forced restore, no room for the repaired image, too little heap for VIR-CODE, and the
// program file's attributes.

#include <gtest/gtest.h>

#include <filesystem>

#include "panel/memory_scan.hpp"
#include "platform/cp437.hpp"
#include "platform/dos_types.hpp"
#include "selfcheck/program_files.hpp"
#include "selfcheck/program_image.hpp"
#include "selfcheck/repair.hpp"
#include "selfcheck/self_check.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

TEST(SelfCheckForceRestore, ResidentVirusFoundAfterwardsEndsWithOne) {
  const ProgramFile p = mzProgram(1024);
  TestMachine tm;
  tm.args = {"/fr"};
  installProgram(tm, p, p.bytes);
  // The 1963 virus resident in low memory.
  const std::uint32_t at = 0x12345;
  tm.pc().bios.setLowMemory(at, kVirus1963Pattern[0] ^ kPatternMask);
  for (std::uint32_t i = 1; i < 5; ++i) tm.pc().bios.setLowMemory(at + i, kVirus1963Pattern[i]);
  tm.key(keys::kEnter);

  const RunResult r = tm.run(startUpChecks);

  EXPECT_EQ(tm.rowText(3), centredRow("The file was self restored!"));
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(tm.readFile("C:\\QZ\\QZ.EXE") == p.bytes);
}

TEST(SelfCheckExport, MzFileGivesTheRoutineWithItsValues) {
  const ProgramFile p = mzProgram(1024);
  TestMachine tm;
  // The code as typed in a UTF-8 terminal (the front end passes arguments on in CP437).
  tm.args = {platform::utf8ToCp437("ZÄÖÜ")};
  ASSERT_EQ(tm.args[0], kMaintenanceCode);
  installProgram(tm, p, p.bytes);

  const RunResult r = tm.run(startUpChecks);

  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 0);
  const auto text = dosReadFile(tm, kExportFileName);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "procedure Z;\r\nbegin\r\n"
            "b[1] := 23117;\r\nb[2] := 0;\r\nb[3] := 2;\r\nb[4] := 0;\r\nb[5] := 2;\r\n"
            "b[6] := 16;\r\nb[7] := 65535;\r\nb[8] := 0;\r\nb[9] := 256;\r\nb[10] := 0;\r\n"
            "b[11] := 0;\r\nb[12] := 0;\r\nb[13] := 28;\r\nb[14] := 0;\r\n"
            "b[15] := 61930;\r\nend;\r\n");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(tm.rowText(row), std::string(80, ' '));
}

TEST(SelfCheckExport, ElfFileAddsSizeAndImageWordPlace) {
  const ProgramFile p = elfProgram(8192);
  TestMachine tm;
  tm.args = {kMaintenanceCode};
  installProgram(tm, p, p.bytes);

  const RunResult r = tm.run(startUpChecks);

  EXPECT_TRUE(r.halted);
  const auto text = dosReadFile(tm, kExportFileName);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("b[15] := " + std::to_string(p.reference[14]) +
                       ";\r\n"
                       "fileSize := 8192;\r\nimageWordOffset := 257;\r\nend;\r\n"),
            std::string::npos)
      << *text;
  // The stamping tool reads the same values from the file.
  const std::vector<std::uint8_t> bytes(p.bytes.begin(), p.bytes.end());
  const auto present = selfref::presentRecord(bytes);
  ASSERT_TRUE(present.has_value());
  selfref::HeaderWords header{};
  std::copy_n(present->words.begin(), 14, header.begin());
  EXPECT_EQ(*text, selfref::exportText(header, present->words[14], present->placement));
}

TEST(SelfCheckExport, OnlyTheExactCodeSelectsIt) {
  const ProgramFile p = mzProgram(1024);
  TestMachine tm;
  tm.args = {"ZAOU"};
  installProgram(tm, p, p.bytes);

  const RunResult r = tm.run(startUpChecks);

  EXPECT_FALSE(r.halted);
  EXPECT_FALSE(dosReadFile(tm, kExportFileName).has_value());
}

// The repaired image does not fit on the disk: the program file stays exactly as it was
// found (still infected, but whole), no scratch file is left, and only the size line shows.
TEST(SelfCheckRepair, NoRoomForTheRepairedImageLeavesTheFileAsItWas) {
  const ProgramFile p = mzProgram(9216);
  const std::string infected = appendInfection(p, 100);
  TestMachine tm;
  // Room for VIR-CODE and part of the image.
  tm.config.drives['C'].size = infected.size() + 128 + 4096;
  installProgram(tm, p, infected);
  tm.key(keys::kEnter);

  const RunResult r = tm.run(startUpChecks);

  EXPECT_EQ(tm.rowText(2), centredRow("Size changed by 100 bytes!"));
  EXPECT_EQ(tm.rowText(3), std::string(80, ' '));
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(tm.readFile("C:\\QZ\\QZ.EXE") == infected);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tm.hostPath("C:\\QZ"))) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"QZ.EXE"});
}

// "/FR" where the repaired image does not fit: the file stays as it was, and the run
// reports the corruption and ends as after a failed repair, not as a forced restore.
TEST(SelfCheckForceRestore, AFailedRestoreIsNotReportedAsASuccess) {
  for (const bool intact : {true, false}) {
    SCOPED_TRACE(intact ? "intact file" : "changed header");
    const ProgramFile p = mzProgram(9216);
    const std::string content = intact ? p.bytes : changedHeader(p);
    TestMachine tm;
    tm.args = {"/FR"};
    tm.config.drives['C'].size = content.size() + 2048;
    installProgram(tm, p, content);
    tm.key(keys::kEnter);

    const RunResult r = tm.run(startUpChecks);

    EXPECT_EQ(tm.rowText(2), centredRow("Size changed by 0 bytes!"));
    EXPECT_EQ(tm.rowText(3), centredRow("The program was corrupted. Replace from backup!"));
    EXPECT_EQ(tm.rowText(4), centredRow("Press any key..."));
    EXPECT_TRUE(r.halted);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(tm.readFile("C:\\QZ\\QZ.EXE") == content);
    EXPECT_FALSE(tm.exists("C:\\QZ\\QZ.$$$"));
  }
}

TEST(SelfCheckRepair, TooLittleHeapWritesNoVirCodeButRestores) {
  const ProgramFile p = mzProgram(9216);
  TestMachine tm;
  installProgram(tm, p, appendInfection(p, 100));
  ASSERT_TRUE(tm.pc().heap.allocate(tm.pc().heap.largestFreeBlock() - 13999));
  tm.key(keys::kEnter);

  const RunResult r = tm.run(startUpChecks);

  EXPECT_EQ(tm.rowText(5), centredRow("VIR-CODE file generated. Check with QZSCAN!"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(tm.exists("C:\\VIR-CODE"));
  EXPECT_TRUE(tm.readFile("C:\\QZ\\QZ.EXE") == p.bytes);
}

// The repaired file is the same file: its attributes stay, and the archive bit is set as
// after any write (a backup taken before holds the infected file).
TEST(SelfCheckRepair, RepairedFileKeepsItsAttributes) {
  const ProgramFile p = mzProgram(9216);
  TestMachine tm;
  installProgram(tm, p, prependInfection(p, 300));
  const std::uint8_t attributes = platform::dos_attr::kSystem;  // and no archive bit
  ASSERT_EQ(tm.pc().dos.setAttr("C:\\QZ\\QZ.EXE", attributes), 0);
  tm.key(keys::kEnter);

  tm.run(startUpChecks);

  std::uint8_t after = 0xFF;
  EXPECT_EQ(tm.pc().dos.getAttr("C:\\QZ\\QZ.EXE", after), 0);
  EXPECT_EQ(after, attributes | platform::dos_attr::kArchive);
  EXPECT_TRUE(tm.readFile("C:\\QZ\\QZ.EXE") == p.bytes);
}

}  // namespace
}  // namespace qz::test

namespace qz::test {
namespace {

// The last resort when the repaired image cannot be written over the program file: the
// image file takes the program file's place, or, when that cannot be done, everything keeps
// its name.
TEST(SelfCheckRepair, ImageTakesTheProgramFilesPlaceOrNothingMoves) {
  for (const bool imagePresent : {true, false}) {
    TestMachine tm;
    tm.writeFile("C:\\QZ\\QZ", "part-written");
    if (imagePresent) tm.writeFile("C:\\QZ\\QZ.$$$", "repaired");
    Shell& sh = tm.shell();
    sh.self.fileName = "C:\\QZ\\QZ";

    const bool ok =
        selfcheck::replaceProgramFile(sh, "C:\\QZ\\QZ.$$$", platform::dos_attr::kSystem);

    EXPECT_EQ(ok, imagePresent);
    EXPECT_EQ(tm.readFile("C:\\QZ\\QZ"), imagePresent ? "repaired" : "part-written");
    EXPECT_FALSE(tm.exists("C:\\QZ\\QZ.$$$"));
    EXPECT_FALSE(tm.exists("C:\\QZ\\QZ.$$O"));
    if (imagePresent) {
      std::uint8_t attributes = 0;
      EXPECT_EQ(tm.pc().dos.getAttr("C:\\QZ\\QZ", attributes), 0);
      EXPECT_EQ(attributes, platform::dos_attr::kSystem | platform::dos_attr::kArchive);
    }
  }
}

}  // namespace
}  // namespace qz::test
