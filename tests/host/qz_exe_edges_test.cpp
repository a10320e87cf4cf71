// The real QZ.EXE of this build at its edges: without a terminal, in a terminal that
// cannot address the cursor, with a machine description that puts its folder on no drive,
// and with drives given on the command line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_machine.hpp"

namespace qz::host {
namespace {

namespace fs = std::filesystem;

const fs::path kBuiltProgram = fs::path(QZ_BUILD_DIR) / "QZ.EXE";

struct Outcome {
  int status = -1;  // as waitpid gives it
  std::string out;  // standard output (the terminal's output with a terminal)
  std::string err;
  bool timedOut = false;
  int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

// A machine folder with QZ.EXE in C:\QZ and a description naming drive C.
class QzExe : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBuiltProgram)) GTEST_SKIP() << kBuiltProgram << " is not built";
    fs::create_directories(dir_.path() / "C" / "QZ");
    fs::copy_file(kBuiltProgram, program());
    describe("[drives]\nC = { path = \"C\" }\n");
  }

  fs::path program() const { return dir_.path() / "C" / "QZ" / "QZ.EXE"; }
  fs::path root() const { return dir_.path(); }
  void describe(const std::string& toml) const {
    std::ofstream(dir_.path() / "machine.toml") << toml;
  }

  // Runs QZ.EXE with args and TERM=term. Without a terminal: its own session (no
  // controlling terminal), standard input from /dev/null and output into pipes. With one:
  // a pseudo-terminal of 80 x 25 for all three.
  Outcome run(const std::vector<std::string>& args, const std::string& term, bool terminal) {
    std::vector<std::string> argv = {program().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {"TERM=" + term, "PATH=/usr/bin:/bin",
                                    "HOME=" + root().string()};
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, master = -1;
    pid_t pid;
    if (terminal) {
      winsize ws{};
      ws.ws_col = 80;
      ws.ws_row = 25;
      pid = forkpty(&master, nullptr, nullptr, &ws);
    } else {
      if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
      pid = fork();
    }
    if (pid == 0) {
      if (!terminal) {
        setsid();
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
      }
      if (chdir((root() / "C").c_str()) != 0) _exit(120);
      std::vector<char*> a, e;
      for (auto& s : argv) a.push_back(s.data());
      for (auto& s : env) e.push_back(s.data());
      a.push_back(nullptr);
      e.push_back(nullptr);
      execve(a[0], a.data(), e.data());
      _exit(121);
    }
    Outcome o;
    std::vector<pollfd> fds;
    std::vector<std::string*> sinks;
    if (terminal) {
      fds.push_back({master, POLLIN, 0});
      sinks.push_back(&o.out);
    } else {
      close(outPipe[1]);
      close(errPipe[1]);
      fds.push_back({outPipe[0], POLLIN, 0});
      fds.push_back({errPipe[0], POLLIN, 0});
      sinks = {&o.out, &o.err};
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t open = fds.size();
    while (open > 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        o.timedOut = true;
        kill(pid, SIGKILL);
        break;
      }
      if (poll(fds.data(), fds.size(), 100) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].fd < 0 || !fds[i].revents) continue;
        char buf[4096];
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          sinks[i]->append(buf, static_cast<std::size_t>(n));
        } else {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        }
      }
    }
    for (auto& f : fds)
      if (f.fd >= 0) close(f.fd);
    waitpid(pid, &o.status, 0);
    return o;
  }

 private:
  test::TempDir dir_;
};

// A nightly job: the check of an intact program file needs nobody at a terminal.
TEST_F(QzExe, CompWithoutATerminalRunsAndEndsWithZero) {
  const Outcome o = run({"/COMP"}, "xterm", false);
  EXPECT_FALSE(o.timedOut);
  EXPECT_EQ(o.exitCode(), 0) << o.err;
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(fs::exists(program()));
}

// A run that waits for the user: what it showed goes to standard output as text, then it
// ends with 69 and says why; after a virus alarm it ends with the alarm's status, 1.
TEST_F(QzExe, ARunThatWaitsForAKeyShowsWhatItHadAndNeedsATerminal) {
  const Outcome menu = run({"/0"}, "xterm", false);
  EXPECT_FALSE(menu.timedOut);
  EXPECT_EQ(menu.exitCode(), 69);
  EXPECT_NE(menu.out.find("F10,ALT+X/Q to QUIT"), std::string::npos) << menu.out;
  EXPECT_EQ(menu.out.find("\x1b"), std::string::npos) << "terminal codes in the text";
  EXPECT_NE(menu.err.find("needs a terminal"), std::string::npos) << menu.err;

  std::ofstream(root() / "C" / "QZ" / "QZ.COM") << "companion";
  const Outcome alarm = run({"/COMP"}, "xterm", false);
  EXPECT_FALSE(alarm.timedOut);
  EXPECT_EQ(alarm.exitCode(), 1);
  EXPECT_NE(alarm.out.find("Warning! A companion virus to this program was found!\n"),
            std::string::npos)
      << alarm.out;
  EXPECT_NE(alarm.err.find("needs a terminal"), std::string::npos) << alarm.err;
}

// A terminal that cannot address the cursor is refused before anything is drawn; a run
// that needs no screen still runs in it.
TEST_F(QzExe, ATerminalWithoutCursorAddressingIsRefused) {
  const Outcome refused = run({}, "dumb", true);
  EXPECT_FALSE(refused.timedOut) << "it took the dumb terminal for a screen";
  EXPECT_EQ(refused.exitCode(), 69);
  EXPECT_NE(refused.out.find("cannot move the cursor"), std::string::npos) << refused.out;
  EXPECT_EQ(refused.out.find("\x1b[?1049h"), std::string::npos) << "the screen was taken over";
  EXPECT_EQ(refused.out.find("\x1b["), std::string::npos) << "terminal codes for a dumb terminal";

  const Outcome comp = run({"/COMP"}, "dumb", true);
  EXPECT_FALSE(comp.timedOut);
  EXPECT_EQ(comp.exitCode(), 0) << comp.out;
}

// The program's folder on no drive: stop with the fix named, never a false virus alarm.
TEST_F(QzExe, AFolderOnNoDriveIsAConfigurationError) {
  fs::create_directories(root() / "other");
  describe("[drives]\nC = { path = \"other\" }\n");
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "in a terminal" : "without a terminal");
    const Outcome o = run({}, "xterm", terminal);
    EXPECT_FALSE(o.timedOut);
    EXPECT_EQ(o.exitCode(), 78);
    const std::string message = terminal ? o.out : o.err;
    EXPECT_NE(message.find("on no drive"), std::string::npos) << message;
    EXPECT_NE(message.find("--drive"), std::string::npos) << message;
    EXPECT_NE(message.find("[program].path"), std::string::npos) << message;
    EXPECT_EQ(message.find("virus"), std::string::npos) << message;
    EXPECT_EQ(message.find("\x1b[?1049h"), std::string::npos) << "the screen was taken over";
  }
}

// --drive maps the program's folder for one run.
TEST_F(QzExe, DriveOptionMapsAFolderForOneRun) {
  fs::create_directories(root() / "other");
  describe("[drives]\nC = { path = \"other\" }\n");
  const Outcome o =
      run({"--drive", "D=" + (root() / "C").string() + ",readonly", "/COMP"}, "xterm", false);
  EXPECT_EQ(o.exitCode(), 0) << o.err;
  EXPECT_EQ(o.err, "");
  const Outcome bad = run({"--drive", "D=" + (root() / "missing").string()}, "xterm", false);
  EXPECT_EQ(bad.exitCode(), 64);
  EXPECT_NE(bad.err.find("is not a folder"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace qz::host
