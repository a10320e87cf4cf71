// The check on real linked executables: this test program, stamped the way the build
// stamps QZ.EXE, and the QZ.EXE of this build tree when it is built. Stamped, a copy starts
// silently, and bytes appended to it are cut off again byte for byte and saved to VIR-CODE.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <iterator>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/dos_types.hpp"
#include "selfcheck/program_files.hpp"
#include "selfcheck/program_image.hpp"
#include "support/host_file.hpp"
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

TEST(LinkedExecutable, StampedCopyStartsSilently) {
  expectSilentStart(stampedTestProgram());
}

TEST(LinkedExecutable, AppendedBytesAreCutOffAndSavedToVirCode) {
  expectAppendedBytesCutOff(stampedTestProgram());
}

TEST(BuiltProgram, CarriesItsOwnValues) {
  if (!std::filesystem::exists(kBuiltProgram)) GTEST_SKIP() << kBuiltProgram << " is not built";
  const std::vector<std::uint8_t> bytes = readHostFile(kBuiltProgram);
  const ProgramFile p = programFileOf(bytes);
  ASSERT_TRUE(p.placement.has_value())
      << "QZ.EXE is not stamped: the build's qz_stamp step is missing";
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

// Runs a host program on an 80 x 25 pseudo-terminal and presses Enter whenever its output
// has rested for a while, until it ends; gives its exit status (-1 when it had to be
// stopped at the deadline).
int runOnTerminal(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return -2;
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::seconds(60);
  std::array<char, 65536> buffer{};
  bool ended = false;
  while (!ended && clock::now() < deadline) {
    pollfd pfd{master, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 1000);
    if (ready > 0) {
      // The terminal closes when the program ends.
      ended = ::read(master, buffer.data(), buffer.size()) <= 0;
    } else if (ready == 0) {
      const char enter = '\r';
      ended = ::write(master, &enter, 1) != 1;
    }
  }
  int status = 0;
  if (!ended) ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  ::close(master);
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the DOS layer lets a program open its own running executable for reading and
// writing, as DOS does. The host refuses write access to a file that is being executed
// (ETXTBSY); this asks through a hard link to this running test program.
std::optional<bool> dosOpensRunningProgramForWriting() {
  TestMachine tm;
  std::error_code ec;
  std::filesystem::create_hard_link(std::filesystem::read_symlink("/proc/self/exe"),
                                    tm.hostPath("C:\\RUNNING.EXE"), ec);
  if (ec) return std::nullopt;
  std::uint16_t handle = 0;
  if (tm.pc().dos.open("C:\\RUNNING.EXE", platform::dos_mode::kReadWrite, handle) != 0) {
    return false;
  }
  tm.pc().dos.close(handle);
  return true;
}

TEST(BuiltProgram, RestoredWhenStartedAsAProcess) {
  if (!std::filesystem::exists(kBuiltProgram)) GTEST_SKIP() << kBuiltProgram << " is not built";
  const auto opens = dosOpensRunningProgramForWriting();
  if (!opens) GTEST_SKIP() << "cannot link to the running test program";
  if (!*opens) {
    GTEST_SKIP() << "the DOS layer refuses to open a running executable for writing (host "
                    "ETXTBSY, DOS error 32), so a running QZ.EXE skips its own check";
  }
  const ProgramFile p = programFileOf(readHostFile(kBuiltProgram));
  ASSERT_TRUE(p.placement.has_value()) << "QZ.EXE is not stamped";
  const std::string infected = appendInfection(p, 3000);

  TempDir machine;
  const auto qz = machine.path() / "C" / "QZ";
  std::filesystem::create_directories(qz);
  std::ofstream(machine.path() / "machine.toml")
      << "[dos.environment]\nCOMSPEC = 'C:\\COMMAND.COM'\nPATH = 'C:\\QZ'\n"
         "[bios]\nmouse = false\n[drives]\nC = { path = \"C\" }\n"
         "[program]\npath = 'C:\\QZ\\QZ.EXE'\n";
  std::ofstream(qz / "QZ.EXE", std::ios::binary) << infected;
  std::filesystem::permissions(qz / "QZ.EXE", std::filesystem::perms::owner_all);

  const int status = runOnTerminal(
      {(qz / "QZ.EXE").string(), "--machine", (machine.path() / "machine.toml").string()},
      machine.path());

  EXPECT_EQ(status, 1);
  const std::string after = test::hostFileText(qz / "QZ.EXE");
  EXPECT_EQ(after.size(), p.bytes.size());
  EXPECT_TRUE(after == p.bytes) << "not restored byte for byte";
  const std::string saved = test::hostFileText(machine.path() / "C" / "VIR-CODE");
  EXPECT_TRUE(saved == infected.substr(0, 28) + foreignCode(3000)) << "VIR-CODE";
  EXPECT_TRUE((std::filesystem::status(qz / "QZ.EXE").permissions() &
               std::filesystem::perms::owner_exec) != std::filesystem::perms::none)
      << "the restored program must still run";
}

}  // namespace
}  // namespace qz::test
