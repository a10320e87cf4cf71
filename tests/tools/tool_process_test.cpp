// QZB.EXE and QZSCAN.EXE as programs: the machine description, the DOS directory and
// command tail from the shell's child console, exit statuses, standard output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_machine.hpp"
#include "tools/qzscan/scan_signature.hpp"

namespace qz::tools::test {
namespace {

namespace fs = std::filesystem;

class ToolProcess : public ::testing::Test {
 public:
  qz::test::TempDir dir;

  void SetUp() override {
    fs::create_directories(dir.path() / "C" / "DOS");
    fs::create_directories(dir.path() / "C" / "QZ");
    std::ofstream(dir.path() / "machine.toml")
        << "[dos]\nversion = \"6.22\"\n[dos.environment]\nCOMSPEC = 'C:\\COMMAND.COM'\n"
           "[drives]\nC = { path = \"C\" }\n";
    std::ofstream(dir.path() / "C" / "DOS" / "TOOL.COM") << "\xB4\x4C\xCD\x21 a small program";
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Runs a tool with a shell command line (the arguments are the test's own), standard
  // input from /dev/null and both outputs to files; returns the exit status.
  int run(const std::string& env, const std::string& tool, const std::string& args) {
    const std::string exe = std::string(QZ_BUILD_DIR) + "/" + tool;
    const std::string cmd = "cd '" + dir.path().string() + "' && env -u QZ_MACHINE -u QZ_DOS_CWD " +
                            "-u QZ_COMMAND_TAIL -u QZ_DOS_PROGRAM " + env + " '" + exe + "' " +
                            args + " < /dev/null > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    out = read(dir.path() / "out.txt");
    err = read(dir.path() / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out, err;
};

TEST_F(ToolProcess, MachineFromTheOptionAndArgumentsJoinedAsTheTail) {
  EXPECT_EQ(run("", "QZB.EXE", "--machine machine.toml 'C:\\DOS/S'"), 0) << out << err;
  EXPECT_TRUE(fs::exists(dir.path() / "C" / "DOS" / "QZB.KWD"));
  // On a file the lines end in LF alone.
  EXPECT_NE(out.find("Summary: directories: 1, programs secured: 1"), std::string::npos) << out;
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_NE(read(dir.path() / "C" / "QZB.RPT").find("\r\nSummary:"), std::string::npos);
}

TEST_F(ToolProcess, ChildConsoleEnvironmentGivesMachineDirectoryAndTail) {
  const std::string env = "QZ_MACHINE='" + (dir.path() / "machine.toml").string() +
                          "' QZ_DOS_CWD='C:\\DOS' QZ_COMMAND_TAIL=' - C:\\DOS' "
                          "QZ_DOS_PROGRAM='C:\\QZ\\QZSCAN.EXE'";
  std::ofstream(dir.path() / "C" / "DOS" / "BAD.TXT") << "--" << qzscan::eicarTestString() << "--";
  EXPECT_EQ(run(env, "QZSCAN.EXE", "ignored words"), 1) << out << err;
  EXPECT_NE(out.find("C:\\DOS\\BAD.TXT  infected: EICAR-Test-File"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dir.path() / "C" / "QZSCAN.RPT"));
}

TEST_F(ToolProcess, BadMachineDescriptionEndsWithStatus78) {
  std::ofstream(dir.path() / "broken.toml") << "[dos]\nversion = \"banana\"\n";
  EXPECT_EQ(run("", "QZB.EXE", "--machine broken.toml 'C:\\'"), 78);
  EXPECT_NE(err.find("broken.toml"), std::string::npos) << err;
  EXPECT_EQ(run("", "QZSCAN.EXE", "--machine missing.toml 'C:\\'"), 78);
}

TEST_F(ToolProcess, UsageLineAndStatus2) {
  EXPECT_EQ(run("", "QZSCAN.EXE", "--machine machine.toml 'C:\\/Z'"), 2);
  EXPECT_EQ(out, "Usage: QZSCAN [-] path[/R|/D|/M1|/M2|/M3]   (no option: scan)\n");
}

}  // namespace
}  // namespace qz::tools::test
