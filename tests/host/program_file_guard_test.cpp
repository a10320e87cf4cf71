// The program file put back under its name when the process ends inside the self-check's
// rename window: by an ending signal, or after an internal error.

#include "host/program_file_guard.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/signal_guard.hpp"
#include "support/host_file.hpp"
#include "support/test_machine.hpp"

namespace qz::host {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFileGuard, AnEndingSignalInsideTheWindowPutsTheFileBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGUSR1, SIGXFSZ, SIGALRM}) {
    SCOPED_TRACE(strsignal(sig));
    test::TempDir dir;
    const fs::path full = dir.path() / "QZ.EXE", shortName = dir.path() / "QZ";
    std::ofstream(full) << "program";
    pid_t pid = fork();
    if (pid == 0) {
      SignalGuard signals;
      ProgramFileGuard guard(full, shortName);
      fs::rename(full, shortName);  // inside the window
      kill(getpid(), sig);
      for (;;) pause();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(test::hostFileText(full), "program");
    EXPECT_FALSE(fs::exists(shortName));
  }
}

TEST(ProgramFileGuard, PutsBackOnlyAFileThatStandsUnderTheShortNameAlone) {
  test::TempDir dir;
  const fs::path full = dir.path() / "QZ.EXE", shortName = dir.path() / "QZ";
  SignalGuard signals;
  ProgramFileGuard guard(full, shortName);

  std::ofstream(shortName) << "program";
  ProgramFileGuard::putBack();
  EXPECT_EQ(test::hostFileText(full), "program");
  EXPECT_FALSE(fs::exists(shortName));

  // Both names taken (a file of the user's that happens to carry the short name): no change.
  std::ofstream(shortName) << "other";
  ProgramFileGuard::putBack();
  EXPECT_EQ(test::hostFileText(full), "program");
  EXPECT_EQ(test::hostFileText(shortName), "other");

  // A folder under the short name (the program's own folder, say) is never renamed.
  fs::remove(full);
  fs::remove(shortName);
  fs::create_directory(shortName);
  ProgramFileGuard::putBack();
  EXPECT_TRUE(fs::is_directory(shortName));
  EXPECT_FALSE(fs::exists(full));
}

}  // namespace
}  // namespace qz::host
