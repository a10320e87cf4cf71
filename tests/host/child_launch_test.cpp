// EXEC requests to host processes: arguments and environment.

#include <gtest/gtest.h>

#include <algorithm>

#include "host/child_launch.hpp"

namespace qz::host {
namespace {

// splitCommandTail breaks a DOS command tail on blanks and tabs alone. Runs of them make no empty
// arguments, and quotes, dollar signs, backquotes and semicolons stay inside their words. Bytes
// are converted from code page 437 to UTF-8.
TEST(ChildLaunch, TailSplitsOnBlanksOnly) {
  struct {
    std::string tail;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {" -  C:\\DOS/S", {"-", "C:\\DOS/S"}},
      {"QZB/Q/P /M=C:\\QZ\\QZHELP.H!", {"QZB/Q/P", "/M=C:\\QZ\\QZHELP.H!"}},
      {"a\tb  c", {"a", "b", "c"}},
      // Nothing a shell would interpret is special.
      {"\"two words\" $HOME `x` ;rm", {"\"two", "words\"", "$HOME", "`x`", ";rm"}},
      {"C:\\\x8E\x99", {"C:\\ÄÖ"}},  // code page 437 to UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommandTail(c.tail), c.args) << c.tail;
}

// makeChildLaunch takes the request plus a host working folder and a machine file path. The
// program and argv[0] are the host path, the rest of argv is the split tail, and the terminal is
// 25 by 80.
TEST(ChildLaunch, ArgumentsEnvironmentAndFolder) {
  platform::ChildRequest r;
  r.dosPath = "C:\\QZ\\QZB.EXE";
  r.hostPath = "/m/C/QZ/QZB.EXE";
  r.commandTail = " - C:\\DOS/S";
  r.dosCurrentDir = "C:\\DOS";
  r.environment = {
      {"COMSPEC", "C:\\COMMAND.COM"}, {"PATH", "C:\\DOS;C:\\QZ"}, {"LINES", "50"}, {"TERM", "ansi"},
      {"QZ_MACHINE", "/elsewhere"},   {"NAME\x84", "\x81"}};
  ChildLaunch l = makeChildLaunch(r, "/m/C/DOS", "/m/machine.toml");
  EXPECT_EQ(l.program, "/m/C/QZ/QZB.EXE");
  EXPECT_EQ(l.argv, (std::vector<std::string>{"/m/C/QZ/QZB.EXE", "-", "C:\\DOS/S"}));
  EXPECT_EQ(l.workDir, "/m/C/DOS");
  EXPECT_EQ(l.rows, 25);
  EXPECT_EQ(l.cols, 80);
  auto has = [&](const std::string& e) {
    return std::find(l.env.begin(), l.env.end(), e) != l.env.end();
  };
  auto hasName = [&](const std::string& n) {
    return std::any_of(l.env.begin(), l.env.end(),
                       [&](const auto& e) { return e.rfind(n + "=", 0) == 0; });
  };
  // The DOS environment passes through with names and values converted to UTF-8. TERM is replaced,
  // LC_ALL is added and QZ_MACHINE is overwritten by the third argument. The DOS program, current
  // folder and raw tail are added as QZ_ variables, and LINES and COLUMNS are dropped.
  EXPECT_TRUE(has("COMSPEC=C:\\COMMAND.COM"));
  EXPECT_TRUE(has("PATH=C:\\DOS;C:\\QZ"));
  EXPECT_TRUE(has("NAMEä=ü"));
  EXPECT_TRUE(has("TERM=xterm-256color"));
  EXPECT_TRUE(has("LC_ALL=C.UTF-8"));
  EXPECT_TRUE(has("QZ_MACHINE=/m/machine.toml"));
  EXPECT_TRUE(has("QZ_DOS_CWD=C:\\DOS"));
  EXPECT_TRUE(has("QZ_DOS_PROGRAM=C:\\QZ\\QZB.EXE"));
  EXPECT_TRUE(has("QZ_COMMAND_TAIL= - C:\\DOS/S"));
  EXPECT_FALSE(hasName("LINES"));
  EXPECT_FALSE(hasName("COLUMNS"));
  EXPECT_FALSE(has("TERM=ansi"));
  EXPECT_FALSE(has("QZ_MACHINE=/elsewhere"));
}

}  // namespace
}  // namespace qz::host
