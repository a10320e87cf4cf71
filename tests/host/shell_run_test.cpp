// The shell run every front end shares: the program's DOS path and command line, and the
// way out when an exception ends the run inside the self-check's rename window.

#include "host/shell_run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_options.hpp"
#include "support/host_file.hpp"
#include "support/test_machine.hpp"

namespace qz::host {
namespace {

namespace fs = std::filesystem;

// A front end whose every wait fails, as a host fault would, and that notes what the run
// asked of it.
class FailingHost final : public ShellHost, public platform::HostPort {
 public:
  std::vector<std::string> calls;

  platform::HostPort& port() override { return *this; }
  void attach(platform::Machine&) override { calls.push_back("attach"); }
  void finish() override { calls.push_back("finish"); }
  int endAfter(const std::exception& e, bool alarmRaised) override {
    calls.push_back(std::string("endAfter ") + e.what());
    return ShellHost::endAfter(e, alarmRaised);
  }

  std::uint64_t elapsedMs() override { return 0; }
  std::uint32_t startTimeOfDayMs() override { return 0; }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override {
    year = 2026;
    month = 1;
    day = 1;
  }
  void idle() override { throw std::runtime_error("the host failed"); }
  void delay(std::uint32_t) override { throw std::runtime_error("the host failed"); }
  void poll() override {}
  void writeStdout(const std::string&) override {}
  platform::ChildResult runChild(const platform::ChildRequest&) override { return {2, 0}; }
};

class ShellRun : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_.path() / "C" / "QZ"); }

  platform::MachineConfig config() const {
    platform::MachineConfig c;
    platform::DriveConfig drive;
    drive.letter = 'C';
    drive.hostPath = dir_.path() / "C";
    c.drives['C'] = drive;
    return c;
  }
  fs::path programFile() const { return dir_.path() / "C" / "QZ" / "QZ.EXE"; }
  fs::path outside() const { return dir_.path() / "elsewhere"; }

 private:
  test::TempDir dir_;
};

TEST_F(ShellRun, TheProgramsDosPathAndCommandLine) {
  std::ofstream(programFile()) << "program";
  struct Case {
    const char* what;
    std::optional<std::string> programPath;
    fs::path exe;
    std::string expected;
    bool guarded;  // the self-check renames only a program file whose name ends in EXE
  };
  const Case cases[] = {
      {"inside drive C", std::nullopt, programFile(), "C:\\QZ\\QZ.EXE", true},
      {"[program].path wins", "c:\\qz\\qz.exe", programFile(), "c:\\qz\\qz.exe", true},
      {"not an EXE", "C:\\QZ\\QZ.COM", programFile(), "C:\\QZ\\QZ.COM", false},
      {"on no drive", std::nullopt, outside() / "QZ.EXE", "C:\\QZ.EXE", true},
      {"on no drive, in CP437", std::nullopt, outside() / "QZ\xC3\xA9.EXE", "C:\\QZ\x82.EXE", true},
  };
  FailingHost host;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto cfg = config();
    cfg.programPath = c.programPath;
    platform::Machine pc(cfg, host);
    EXPECT_EQ(programDosPath(pc, c.exe), c.expected);
    const auto guard = startProgram(pc, c.exe, {"/COMP", "\xC3\xA9"});
    EXPECT_EQ(guard != nullptr, c.guarded);
    EXPECT_EQ(pc.runtime.args, (std::vector<std::string>{c.expected, "/COMP", "\x82"}));
  }
}

// An exception inside the rename window: the program file is back under its name before
// the front end is finished and says why; the run ends with the internal-error status.
TEST_F(ShellRun, AnErrorInsideTheRenameWindowPutsTheFileBackFirst) {
  const fs::path shortName = programFile().parent_path() / "QZ";
  std::ofstream(shortName) << "program";  // the file as the rename window leaves it
  auto cfg = config();
  cfg.programPath = "C:\\QZ\\QZ.EXE";
  FailingHost host;
  testing::internal::CaptureStderr();
  const int code = runShell(host, cfg, programFile(), {});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kInternalErrorExit);
  EXPECT_NE(err.find("internal error: the host failed"), std::string::npos) << err;
  EXPECT_EQ(host.calls, (std::vector<std::string>{"attach", "finish", "endAfter the host failed"}));
  EXPECT_EQ(test::hostFileText(programFile()), "program");
  EXPECT_FALSE(fs::exists(shortName));
}

}  // namespace
}  // namespace qz::host
