// The host command line and where the machine description is found.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/host_options.hpp"
#include "support/test_machine.hpp"

namespace qz::host {
namespace {

// Tests the host command line, its usage text and the search for the machine description.
// parseHostOptions separates host options (machine file, drives, escape delay, colour depth, help,
// version) from the DOS command line, which is passed through unchanged. Host options count only
// before the first DOS argument or a "--"; after that point everything, "--machine" included,
// belongs to DOS. Problems are reported through the returned error string. Relative drive paths
// resolve against the folder given as the second argument, and findMachineFile returns the nearest
// machine.toml file, searching upward.
TEST(HostOptions, HostOptionsNeverReachTheDosCommandLine) {
  struct {
    std::vector<std::string> args;
    std::vector<std::string> dos;
    std::optional<std::string> machine;
  } cases[] = {
      {{}, {}, std::nullopt},
      {{"/V", "c:"}, {"/V", "c:"}, std::nullopt},
      {{"--machine", "m.toml", "/0"}, {"/0"}, "m.toml"},
      {{"--machine=m.toml", "/0"}, {"/0"}, "m.toml"},
      {{"/0", "--machine", "x"}, {"/0", "--machine", "x"}, std::nullopt},  // after a DOS argument
      {{"--", "--machine"}, {"--machine"}, std::nullopt},
      {{"--esc-delay", "50", "--colours", "8", "/R"}, {"/R"}, std::nullopt},
  };
  // Every case must parse with no error; an absent machineFile compares as nullopt, a present one
  // by its path string.
  for (const auto& c : cases) {
    HostOptions o = parseHostOptions(c.args);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.dosArgs, c.dos);
    EXPECT_EQ(o.machineFile ? std::optional<std::string>(o.machineFile->string()) : std::nullopt,
              c.machine);
  }
  // The "--colors" spelling is accepted beside "--colours", 16 maps to ColourDepth::Sixteen, and
  // help and version can both be set in one parse.
  HostOptions o = parseHostOptions({"--esc-delay", "50", "--colors=16", "--help", "--version"});
  EXPECT_EQ(o.terminal.escDelayMs, 50);
  EXPECT_EQ(o.terminal.colours, ColourDepth::Sixteen);
  EXPECT_TRUE(o.help);
  EXPECT_TRUE(o.version);
}

TEST(HostOptions, UsageErrors) {
  // Unknown option, missing value, non-numeric or negative delay, an unsupported depth of 256, and
  // an empty machine name are all errors.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--bogus"},
                                                                {"--machine"},
                                                                {"--esc-delay", "soon"},
                                                                {"--esc-delay", "-1"},
                                                                {"--colours", "256"},
                                                                {"--machine="}}) {
    EXPECT_NE(parseHostOptions(args).error, "") << args[0];
  }
}

TEST(HostOptions, DrivesForOneRun) {
  qz::test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "mine");
  // Both the separate and the "=" form of --drive; "mine" resolves under dir, and the flags after
  // the path are comma-separated.
  HostOptions o =
      parseHostOptions({"--drive", "D=mine,readonly",
                        "--drive=A=" + (dir.path() / "disk").string() + ",floppy", "/COMP"},
                       dir.path());
  EXPECT_EQ(o.error, "");
  ASSERT_EQ(o.drives.size(), 2u);
  EXPECT_EQ(o.drives[0].letter, 'D');
  EXPECT_EQ(o.drives[0].hostPath, dir.path() / "mine");
  EXPECT_TRUE(o.drives[0].readOnly);
  EXPECT_EQ(o.drives[1].letter, 'A');
  EXPECT_TRUE(o.drives[1].floppy);
  EXPECT_EQ(o.dosArgs, std::vector<std::string>{"/COMP"});
  // No spec, no "=PATH", a folder that does not exist, and a non-numeric size are each rejected.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--drive"}, {"--drive", "D"}, {"--drive", "D=missing"}, {"--drive", "D=mine,size=x"}}) {
    EXPECT_NE(parseHostOptions(args, dir.path()).error, "") << args.back();
  }
}

TEST(HostOptions, UsageNamesTheOptionsAndSwitches) {
  std::string u = usageText();
  for (const char* s : {"--machine FILE", "--drive X=PATH", "readonly", "--help", "--version", "/0",
                        "/V", "/R", "/ST", "/COMP", "/FR", "X:", "machine.toml", "6.02B"})
    EXPECT_NE(u.find(s), std::string::npos) << s;
}

TEST(HostOptions, NearestMachineDescription) {
  qz::test::TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.path() / "demo" / "C" / "QZ");
  // An empty file is enough; only its existence matters here.
  std::ofstream(dir.path() / "demo" / "machine.toml") << "";
  EXPECT_EQ(findMachineFile(dir.path() / "demo" / "C" / "QZ"),
            dir.path() / "demo" / "machine.toml");
  std::ofstream(dir.path() / "demo" / "C" / "machine.toml") << "";
  EXPECT_EQ(findMachineFile(dir.path() / "demo" / "C" / "QZ"),
            dir.path() / "demo" / "C" / "machine.toml");
  // A folder named machine.toml nearer the start does not hide the file further up.
  fs::create_directory(dir.path() / "demo" / "C" / "QZ" / "machine.toml");  // a folder: not it
  EXPECT_EQ(findMachineFile(dir.path() / "demo" / "C" / "QZ"),
            dir.path() / "demo" / "C" / "machine.toml");
  EXPECT_EQ(findMachineFile(dir.path() / "elsewhere"), std::nullopt);
}

}  // namespace
}  // namespace qz::host
