// Real child programs on a pseudo-terminal: results, output, size, input, environment.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/child_session.hpp"
#include "platform/video.hpp"
#include "support/test_machine.hpp"

namespace qz::host {
namespace {

namespace fs = std::filesystem;
using input::Key;
using input::KeyPress;
using platform::Adapter;
using platform::VideoMemory;

// Scripts are written into a temporary folder, and children run with that folder as their working
// folder, drawing on one 25-row VGA screen that the row helpers read back.
class ChildSession : public ::testing::Test {
 protected:
  // Writes body under name and sets the given permissions, executable by default, so a case can
  // also make a file that cannot be run.
  fs::path script(const std::string& name, const std::string& body,
                  fs::perms perms = fs::perms(0755)) {
    fs::path p = dir_.path() / name;
    std::ofstream(p) << body;
    fs::permissions(p, perms);
    return p;
  }
  // The environment is set here rather than taken from the test process, so what a child sees does
  // not depend on the host running the tests.
  ChildLaunch launch(const fs::path& program, std::vector<std::string> args = {}) {
    ChildLaunch l;
    l.program = program.string();
    l.argv.push_back(program.string());
    for (auto& a : args) l.argv.push_back(a);
    l.env = {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LC_ALL=C.UTF-8"};
    l.workDir = dir_.path().string();
    return l;
  }
  platform::ChildResult run(const ChildLaunch& l, ChildSessionEvents* events = nullptr) {
    return runChildSession(l, video_, events);
  }
  // Trailing blanks are cut. On an all-blank row find_last_not_of gives npos, and npos + 1 wraps
  // to 0, so the result is empty.
  std::string row(int r) {
    std::string s;
    for (int c = 1; c <= 80; ++c) s += static_cast<char>(video_.charAt(c, r));
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  std::string screen() {
    std::string s;
    for (int r = 1; r <= 25; ++r) s += row(r) + "\n";
    return s;
  }

  qz::test::TempDir dir_;
  VideoMemory video_{Adapter::Vga, 25};
};

// A child killed by a signal still counts as started, with dosError 0, and its exit code is 128
// plus the signal number, as a shell reports it.
TEST_F(ChildSession, ExitCodesAndSignals) {
  struct {
    const char* body;
    int exitCode;
  } cases[] = {
      {"#!/bin/sh\nexit 0\n", 0},
      {"#!/bin/sh\nexit 3\n", 3},
      {"#!/bin/sh\nkill -KILL $$\n", 128 + SIGKILL},
      {"#!/bin/sh\nkill -TERM $$\n", 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    auto r = run(launch(script("t.sh", c.body)));
    EXPECT_EQ(r.dosError, 0) << c.body;
    EXPECT_EQ(r.exitCode, c.exitCode) << c.body;
  }
}

// Start failures map to DOS error codes. A missing file, folder or interpreter gives 2 (file not
// found); a file without execute permission, or a folder, gives 5 (access denied); a file the host
// cannot run gives 11 (invalid format).
TEST_F(ChildSession, ProgramsThatCannotStartGiveDosErrors) {
  fs::create_directory(dir_.path() / "folder");
  struct {
    fs::path program;
    std::uint16_t dosError;
  } cases[] = {
      {dir_.path() / "missing.exe", 2},
      {dir_.path() / "nofolder" / "x.exe", 2},
      {script("plain.txt", "#!/bin/sh\nexit 0\n", fs::perms(0644)), 5},  // not executable
      {dir_.path() / "folder", 5},
      {script("garbage.exe", "MZ\x90\0\x03 not a host program", fs::perms(0755)), 11},
      {script("badinterp.sh", "#!/nonexistent/shell\n", fs::perms(0755)), 2},
  };
  for (const auto& c : cases) {
    auto r = run(launch(c.program));
    EXPECT_EQ(r.dosError, c.dosError) << c.program;
  }
}

// stty size prints rows then columns, so the pseudo-terminal must report 25 by 80.
TEST_F(ChildSession, SttySizeIsTwentyFiveByEighty) {
  video_.cursorCol = video_.cursorRow = 1;
  fs::path stty = fs::exists("/usr/bin/stty") ? "/usr/bin/stty" : "/bin/stty";
  auto r = run(launch(stty, {"size"}));
  EXPECT_EQ(r.dosError, 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(row(1), "25 80");
}

// The script floods the screen just before it exits, and its last write must still land on screen.
TEST_F(ChildSession, OutputJustBeforeTheEndIsNotLost) {
  video_.cursorCol = video_.cursorRow = 1;
  auto r = run(launch(script("flood.sh",
                             "#!/bin/sh\n"
                             "i=0\n"
                             "while [ $i -lt 500 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                             "head -c 20000 /dev/zero | tr '\\0' x\n"
                             "printf '\\r\\n\\033[1;33;44mLAST WORDS'\n"
                             "exit 4\n")));
  // The flood is 500 lines, then 20000 x bytes (250 full 80-column rows). Bold yellow (33, BIOS 6,
  // brightened to 0xE) on blue (44, BIOS 1) gives 0x1E on row 25, and row 24 holds the last full
  // row of x.
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(row(25), "LAST WORDS") << screen();
  EXPECT_EQ(video_.attrAt(1, 25), 0x1E);
  EXPECT_EQ(row(24), std::string(80, 'x'));
}

// The script prints its argument count, both arguments and TERM, then LINES (or "none" if unset)
// and its folder. The arguments arrive unchanged, and pwd is compared with the canonical form of
// the fixture folder.
TEST_F(ChildSession, ArgumentsEnvironmentAndFolder) {
  video_.cursorCol = video_.cursorRow = 1;
  auto l = launch(script("env.sh",
                         "#!/bin/sh\n"
                         "printf '%s|%s|%s|%s\\r\\n' \"$#\" \"$1\" \"$2\" \"$TERM\"\n"
                         "printf '%s|%s\\r\\n' \"${LINES-none}\" \"$(pwd)\"\n"),
                  {"-", "C:\\DOS/S"});
  auto r = run(l);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(row(1), "2|-|C:\\DOS/S|xterm-256color");
  EXPECT_EQ(row(2), "none|" + fs::canonical(dir_.path()).string());
}

// Types into the child as soon as it started, as the user would.
class Typist : public ChildSessionEvents {
 public:
  // Types h, i and Enter once the child has started; the other overrides add no descriptors, do
  // nothing on wake and return -1 from sleepLimitMs.
  void started(ChildConsole& console) override {
    for (char c : std::string("hi")) console.key(KeyPress{Key::Char, static_cast<char32_t>(c), 0});
    console.key(KeyPress{Key::Enter, 0, 0});
  }
  void addPollFds(std::vector<pollfd>&) override {}
  void wake(const pollfd*, std::size_t, ChildConsole&) override {}
  int sleepLimitMs() override { return -1; }
};

TEST_F(ChildSession, KeysReachTheChild) {
  video_.cursorCol = video_.cursorRow = 1;
  Typist typist;
  auto r = run(launch(script("read.sh", "#!/bin/sh\nread x\necho \"got:$x\"\n")), &typist);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(screen().find("got:hi"), std::string::npos) << screen();
}

// The script leaves behind a background sleep that ignores hangup. The session must end when the
// script exits, well within the 10 seconds allowed, not when the sleep ends after 30.
TEST_F(ChildSession, SomethingLeftBehindDoesNotHoldTheShell) {
  video_.cursorCol = video_.cursorRow = 1;
  fs::path pidFile = dir_.path() / "pid";
  auto started = std::chrono::steady_clock::now();
  auto r = run(launch(script("leave.sh",
                             "#!/bin/sh\n"
                             "(trap '' HUP; exec sleep 30) &\n"
                             "echo $! > " +
                                 pidFile.string() +
                                 "\n"
                                 "echo bye\n"
                                 "exit 5\n")));
  auto took = std::chrono::steady_clock::now() - started;
  int pid = 0;
  std::ifstream(pidFile) >> pid;
  // The pid comes from the file the script wrote and stays 0 if that read fails. kill with 0 would
  // signal the test's own process group, so the check is needed.
  if (pid > 0) kill(pid, SIGKILL);
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(row(1), "bye");
  EXPECT_LT(took, std::chrono::seconds(10)) << "waited for the process left behind";
}

}  // namespace
}  // namespace qz::host
