#include "host/signal_guard.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "host/terminal_device.hpp"

namespace qz::host {
namespace {

volatile sig_atomic_t g_interrupt = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake[2] = {-1, -1};

constexpr std::array<int, 3> kNoted = {SIGINT, SIGWINCH, SIGCONT};
// Every signal whose default action ends the process (SIGINT is noted unless it is to end
// the process too, SIGPIPE ignored, SIGKILL cannot be caught); the real-time signals are
// added in the constructor.
constexpr std::array<int, 20> kEnding = {
    SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,   SIGBUS,  SIGFPE, SIGILL,  SIGABRT,   SIGUSR1, SIGUSR2,
    SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGSTKFLT, SIGPWR,  SIGIO};

void (*g_beforeEnd)() = nullptr;

struct sigaction g_previous[NSIG];

void wake() {
  int saved = errno;
  char c = 1;
  ssize_t ignored = write(g_wake[1], &c, 1);
  (void)ignored;
  errno = saved;
}

void onNoted(int sig) {
  if (sig == SIGINT) g_interrupt = 1;
  if (sig == SIGWINCH) g_resize = 1;
  if (sig == SIGCONT) g_continued = 1;
  wake();
}

void onEnding(int sig) {
  if (g_beforeEnd) g_beforeEnd();
  TerminalDevice::restoreFromSignal();
  // SA_RESETHAND put the default action back: the signal now takes its usual course.
  raise(sig);
}

void onStop(int) {
  int saved = errno;
  TerminalDevice::restoreFromSignal();
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
  g_continued = 1;
  wake();
  errno = saved;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, &g_previous[sig]);
}

// A signal the program was started with ignored (nohup, a job that ignores SIGUSR1) stays
// ignored: it would not have ended the program.
void installEnding(int sig) {
  install(sig, onEnding, SA_RESETHAND | SA_NODEFER);
  if (g_previous[sig].sa_handler == SIG_IGN) sigaction(sig, &g_previous[sig], nullptr);
}

}  // namespace

SignalGuard::SignalGuard(Interrupt interrupt) {
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  for (int sig : kNoted) {
    if (sig == SIGINT && interrupt == Interrupt::Ends) {
      installEnding(sig);
    } else {
      install(sig, onNoted, SA_RESTART);
    }
  }
  for (int sig : kEnding) installEnding(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) installEnding(sig);
  install(SIGTSTP, onStop, SA_RESTART);
  install(SIGPIPE, SIG_IGN, 0);
}

SignalGuard::~SignalGuard() {
  for (int sig : kNoted) sigaction(sig, &g_previous[sig], nullptr);
  for (int sig : kEnding) sigaction(sig, &g_previous[sig], nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &g_previous[sig], nullptr);
  sigaction(SIGTSTP, &g_previous[SIGTSTP], nullptr);
  sigaction(SIGPIPE, &g_previous[SIGPIPE], nullptr);
  if (g_wake[0] >= 0) {
    close(g_wake[0]);
    close(g_wake[1]);
  }
  g_wake[0] = g_wake[1] = -1;
}

void SignalGuard::setBeforeEnd(void (*action)()) {
  g_beforeEnd = action;
}

int SignalGuard::wakeFd() const {
  return g_wake[0];
}

void SignalGuard::clearWake() {
  char buf[64];
  while (read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

bool SignalGuard::takeInterrupt() {
  bool v = g_interrupt;
  g_interrupt = 0;
  return v;
}

bool SignalGuard::takeResize() {
  bool v = g_resize;
  g_resize = 0;
  return v;
}

bool SignalGuard::takeContinued() {
  bool v = g_continued;
  g_continued = 0;
  return v;
}

}  // namespace qz::host
