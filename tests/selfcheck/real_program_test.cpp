// The check on real linked executables: this test program, stamped the way the build
// stamps QZ.EXE, and the QZ.EXE of this build tree when it is built. Stamped, a copy starts
// silently, and bytes appended to it are cut off again byte for byte and saved to VIR-CODE.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "selfcheck/program_files.hpp"
#include "selfcheck/program_image.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

const std::filesystem::path kBuiltProgram = std::filesystem::path(QZ_BUILD_DIR) / "QZ.EXE";

std::vector<std::uint8_t> readHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A linked executable as a program file, with the record its own Z reads from its block.
ProgramFile programFileOf(const std::vector<std::uint8_t>& bytes) {
  ProgramFile p;
  p.kind = FileKind::Elf;
  p.bytes.assign(bytes.begin(), bytes.end());
  if (auto record = selfref::stampedRecord(bytes);
      record && record->format == selfref::kFormatPlacement) {
    p.reference = record->words;
    p.placement = record->placement;
  }
  return p;
}

// This test program, stamped in memory.
ProgramFile stampedTestProgram() {
  std::vector<std::uint8_t> bytes = readHostFile("/proc/self/exe");
  const std::string error = selfref::stampImage(bytes);
  if (!error.empty()) throw std::runtime_error(error);
  return programFileOf(bytes);
}

void expectSilentStart(const ProgramFile& p) {
  TestMachine tm;
  installProgram(tm, p, p.bytes);

  const RunResult r = tm.run(startUpChecks);

  EXPECT_FALSE(r.halted);
  EXPECT_FALSE(r.scriptExhausted);
  EXPECT_EQ(tm.rowText(2), std::string(80, ' '));
  EXPECT_TRUE(tm.readFile("C:\\QZ\\QZ.EXE") == p.bytes);
}

void expectAppendedBytesCutOff(const ProgramFile& p) {
  const std::string infected = appendInfection(p, 3000);
  TestMachine tm;
  installProgram(tm, p, infected);
  ageFile(tm, "C:\\QZ\\QZ.EXE");
  const auto stamp = dosStamp(tm, "C:\\QZ\\QZ.EXE");
  tm.key(keys::kEnter);

  const RunResult r = tm.run(startUpChecks);

  EXPECT_EQ(tm.rowText(2), centredRow("Size changed by 3000 bytes!"));
  EXPECT_EQ(tm.rowText(3), centredRow("The file was self restored!"));
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(tm.readFile("C:\\QZ\\QZ.EXE") == p.bytes) << "not restored byte for byte";
  EXPECT_EQ(dosStamp(tm, "C:\\QZ\\QZ.EXE"), stamp);
  EXPECT_TRUE(tm.readFile("C:\\VIR-CODE") == infected.substr(0, 28) + foreignCode(3000));
}

TEST(LinkedExecutable, StampedCopyStartsSilently) { expectSilentStart(stampedTestProgram()); }

TEST(LinkedExecutable, AppendedBytesAreCutOffAndSavedToVirCode) {
  expectAppendedBytesCutOff(stampedTestProgram());
}

TEST(BuiltProgram, CarriesItsOwnValues) {
  if (!std::filesystem::exists(kBuiltProgram)) GTEST_SKIP() << kBuiltProgram << " is not built";
  const std::vector<std::uint8_t> bytes = readHostFile(kBuiltProgram);
  const ProgramFile p = programFileOf(bytes);
  ASSERT_TRUE(p.placement.has_value()) << "QZ.EXE is not stamped: the build's qz_stamp step is missing";
  const auto present = selfref::presentRecord(bytes);
  ASSERT_TRUE(present.has_value());
  EXPECT_EQ(present->words, p.reference);
  EXPECT_EQ(present->placement.fileSize, p.placement->fileSize);
  EXPECT_EQ(present->placement.imageWordOffset, p.placement->imageWordOffset);
}

TEST(BuiltProgram, StartsSilentlyAndIsRestoredAfterAppendedBytes) {
  if (!std::filesystem::exists(kBuiltProgram)) GTEST_SKIP() << kBuiltProgram << " is not built";
  const ProgramFile p = programFileOf(readHostFile(kBuiltProgram));
  ASSERT_TRUE(p.placement.has_value()) << "QZ.EXE is not stamped";
  expectSilentStart(p);
  expectAppendedBytesCutOff(p);
}

TEST(BuiltProgram, RestoredWhenStartedAsAProcess) {
  GTEST_SKIP() << "needs the terminal front end's main() to start QZ.EXE on a pseudo-terminal, "
                  "and DOS opens for reading and writing of the running executable";
}

}  // namespace
}  // namespace qz::test
