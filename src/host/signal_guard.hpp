#pragma once
// The signals a terminal program must answer. SIGINT from outside is a Ctrl-Break for the
// virtual PC, SIGWINCH a resize; both are noted for the main flow, which is woken through
// a pipe. Every other signal whose default action ends the process (SIGTERM, SIGHUP,
// SIGQUIT, the faults, SIGUSR1, SIGALRM, SIGXCPU, SIGXFSZ, the real-time signals, ...)
// restores the terminal and then takes its usual course. SIGTSTP restores the terminal before the
// stop; after SIGCONT the main flow sets the screen up again. One guard per process.

namespace qz::host {

class SignalGuard {
 public:
  SignalGuard();
  ~SignalGuard();  // the previous handlers come back
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Becomes readable when a signal was noted.
  int wakeFd() const;
  void clearWake();

  // Each reports (and forgets) whether the signal came since the last call.
  bool takeInterrupt();
  bool takeResize();
  bool takeContinued();

  // An async-signal-safe action run first when an ending signal arrives (nullptr: none).
  static void setBeforeEnd(void (*action)());
};

}  // namespace qz::host
