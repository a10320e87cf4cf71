// The signal guard in a child process on a pseudo-terminal: whatever signal ends the
// process, the terminal is put back first and the signal then takes its usual course.

#include "host/signal_guard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "host/terminal_device.hpp"

namespace {

using qz::host::SignalGuard;
using qz::host::TerminalDevice;

constexpr char kReady[] = "<ready>";

// Reads from fd until `marker` has come or the child has closed the terminal.
std::string readUntil(int fd, const std::string& marker, std::string sofar = {}) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sofar.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    sofar.append(buf, static_cast<std::size_t>(n));
  }
  return sofar;
}

struct Outcome {
  std::string afterReady;  // what the terminal got once the screen was up
  int status = 0;
  termios modes{};  // the terminal's modes after the child ended
};

// A child that takes over its terminal, then is sent `sig` (or `action` runs first).
Outcome endChildWith(int sig, void (*beforeEnd)() = nullptr) {
  Outcome out;
  int master = -1;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    std::string error;
    auto tty = TerminalDevice::open(error);
    if (!tty) _exit(90);
    SignalGuard guard;
    SignalGuard::setBeforeEnd(beforeEnd);
    tty->enter();
    tty->write(kReady);
    for (;;) pause();
  }
  std::string got = readUntil(master, kReady);
  auto at = got.find(kReady);
  EXPECT_NE(at, std::string::npos) << "signal " << sig;
  kill(pid, sig);
  waitpid(pid, &out.status, 0);
  out.afterReady = readUntil(master, "\x1b[?1049l", got.substr(at + std::strlen(kReady)));
  tcgetattr(master, &out.modes);
  close(master);
  return out;
}

TEST(SignalGuard, EverySignalThatEndsTheProcessRestoresTheTerminalFirst) {
  const int signals[] = {SIGTERM,   SIGHUP,  SIGQUIT,  SIGABRT,      SIGUSR1,   SIGUSR2,
                         SIGALRM,   SIGXCPU, SIGXFSZ,  SIGSYS,       SIGVTALRM, SIGPROF,
                         SIGSTKFLT, SIGPWR,  SIGTRAP,  SIGIO,        SIGSEGV,   SIGBUS,
                         SIGFPE,    SIGILL,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  for (int sig : signals) {
    Outcome o = endChildWith(sig);
    SCOPED_TRACE(std::string("signal ") + strsignal(sig));
    EXPECT_NE(o.afterReady.find("\x1b[?1000l"), std::string::npos) << "mouse tracking left on";
    EXPECT_NE(o.afterReady.find("\x1b[?7h"), std::string::npos) << "autowrap left off";
    EXPECT_NE(o.afterReady.find("\x1b[?25h"), std::string::npos) << "cursor left hidden";
    EXPECT_NE(o.afterReady.find("\x1b[?1049l"), std::string::npos) << "alternate screen kept";
    EXPECT_TRUE(o.modes.c_lflag & ICANON) << "the terminal stayed raw";
    EXPECT_TRUE(o.modes.c_lflag & ECHO) << "echo stayed off";
    // The signal then took its usual course.
    ASSERT_TRUE(WIFSIGNALED(o.status));
    EXPECT_EQ(WTERMSIG(o.status), sig);
  }
}

void writeMarker() {
  const char text[] = "<before-end>";
  ssize_t ignored = write(STDOUT_FILENO, text, sizeof text - 1);
  (void)ignored;
}

TEST(SignalGuard, TheActionBeforeTheEndRunsBeforeTheTerminalIsRestored) {
  Outcome o = endChildWith(SIGTERM, writeMarker);
  auto marker = o.afterReady.find("<before-end>");
  ASSERT_NE(marker, std::string::npos);
  EXPECT_LT(marker, o.afterReady.find("\x1b[?1049l"));
  ASSERT_TRUE(WIFSIGNALED(o.status));
  EXPECT_EQ(WTERMSIG(o.status), SIGTERM);
}

// A signal ignored when the program started stays ignored; the others still end it.
TEST(SignalGuard, ASignalIgnoredFromTheStartStaysIgnored) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGUSR1, SIG_IGN);
    SignalGuard guard;
    raise(SIGUSR1);
    raise(SIGUSR2);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGUSR2);
}

}  // namespace
