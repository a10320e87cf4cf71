// A window run ended from outside while the program file stands under its short name (the
// self-check's rename window): the file is back under its own name, and the signal has
// taken its usual course. Each run is a process of its own on the display; skipped when
// there is no display (run under xvfb-run).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/host_file.hpp"
#include "support/test_machine.hpp"
#include "window/window_main.hpp"

namespace qz::window {
namespace {

namespace fs = std::filesystem;

// Runs the guard child with args; its wait status.
int runChild(std::vector<std::string> args) {
  args.insert(args.begin(), QZ_WINDOW_GUARD_CHILD);
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

bool noDisplay(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == kNoDisplayExit;
}

class WindowGuard : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(programDir()); }
  fs::path programDir() const { return dir_.path() / "C" / "QZ"; }
  fs::path full() const { return programDir() / "QZ.EXE"; }
  fs::path shortName() const { return programDir() / "QZ"; }
  std::string folder() const { return dir_.path().string(); }

  void expectPutBack() const {
    EXPECT_EQ(test::hostFileText(full()), "program");
    EXPECT_FALSE(fs::exists(shortName()));
  }

 private:
  test::TempDir dir_;
};

TEST_F(WindowGuard, AnEndingSignalInsideTheRenameWindowPutsTheFileBack) {
  // SIGINT from the terminal the window was started from ends the run too; SDL would turn
  // it and SIGTERM into a close request that nobody acts on inside the rename window.
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(strsignal(sig));
    std::ofstream(full()) << "program";
    const int status = runChild({"signal", std::to_string(sig), folder()});
    if (noDisplay(status)) GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), sig);
    expectPutBack();
  }
}

TEST_F(WindowGuard, ClosingTheWindowInsideTheRenameWindowPutsTheFileBack) {
  std::ofstream(shortName()) << "program";
  const int status = runChild({"close", folder()});
  if (noDisplay(status)) GTEST_SKIP() << "no display (run under xvfb-run)";
  // Closing the window is a hang-up.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
  expectPutBack();
}

}  // namespace
}  // namespace qz::window
