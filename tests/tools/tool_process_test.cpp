// QZB.EXE and QZSCAN.EXE as programs: the machine description, the DOS directory and
// command tail from the shell's child console, exit statuses, standard output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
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
  EXPECT_EQ(out.find('\x1b'), std::string::npos);  // plain lines, no screen layout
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

// The conventions every tool keeps at its edges: --help and --version answer on standard
// output with status 0; a command line the tool cannot use gets one usage line on standard
// error and status 2; none of them writes or overwrites anything.
TEST_F(ToolProcess, HelpVersionAndUsageErrorsTouchNothing) {
  struct Tool {
    const char* exe;
    const char* badArguments;  // a DOS-form argument text the tool cannot use
  };
  const Tool tools[] = {{"QZB.EXE", "'C:\\DOS/Z'"},
                        {"QZSCAN.EXE", "'C:\\DOS' /S /D"},
                        {"QZX.EXE", "'C:\\ONE'"},
                        {"MORVELAN.EXE", "B"},
                        {"QZHELP.EXE", "'QZB/X'"}};
  const char* reports[] = {"QZB.RPT", "QZB.HIS", "QZSCAN.RPT", "QZX.RPT"};
  for (const char* r : reports) std::ofstream(dir.path() / "C" / r) << "old " << r;
  auto untouched = [&] {
    for (const char* r : reports) {
      if (read(dir.path() / "C" / r) != std::string("old ") + r) return false;
    }
    return !fs::exists(dir.path() / "C" / "QZ" / "MORVELAN.SAV") &&
           !fs::exists(dir.path() / "C" / "DOS" / "QZB.KWD");
  };
  for (const Tool& t : tools) {
    const std::string name = t.exe;
    const std::string bare = name.substr(0, name.find('.'));
    // No machine description is needed to ask for help.
    EXPECT_EQ(run("", t.exe, "--help"), 0) << name << err;
    EXPECT_EQ(out.rfind(name + " - ", 0), 0u) << out;
    EXPECT_NE(out.find("\nUsage: " + bare), std::string::npos) << out;
    EXPECT_NE(out.find("Exit status: 0 nothing found, 1 something found, 2 usage error, 3 error"),
              std::string::npos)
        << out;
    EXPECT_EQ(err, "") << name;
    EXPECT_EQ(run("", t.exe, "--machine machine.toml --version"), 0) << name;
    EXPECT_EQ(out.rfind(name + " 1.0 (", 0), 0u) << out;

    for (const std::string& bad : {std::string("--bogus"), std::string(t.badArguments)}) {
      EXPECT_EQ(run("", t.exe, "--machine machine.toml " + bad), 2) << name << " " << bad;
      EXPECT_EQ(out, "") << name << " " << bad;
      EXPECT_EQ(err.rfind("Usage: " + bare, 0), 0u) << name << " " << bad << ": " << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_TRUE(untouched()) << name;
  }
  // The shell's argument texts are never taken for options: " -" is its subdirectory mark.
  EXPECT_EQ(run("", "QZB.EXE", "--machine machine.toml - 'C:\\DOS/S'"), 0) << out << err;
}

TEST_F(ToolProcess, ASwitchAfterABlankIsTakenAsDosToolsTakeIt) {
  EXPECT_EQ(run("", "QZB.EXE", "--machine machine.toml 'C:\\DOS' /S"), 0) << out << err;
  EXPECT_TRUE(fs::exists(dir.path() / "C" / "DOS" / "QZB.KWD"));
  EXPECT_EQ(run("", "QZB.EXE", "--machine machine.toml 'C:\\DOS' /v"), 0) << out << err;
  EXPECT_FALSE(fs::exists(dir.path() / "C" / "DOS" / "QZB.KWD"));
}

}  // namespace
}  // namespace qz::tools::test
