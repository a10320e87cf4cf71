#pragma once
// The signals a terminal program must answer. SIGINT from outside is a Ctrl-Break for the
// virtual PC, SIGWINCH a resize; both are noted for the main flow, which is woken through
// a pipe. Every other signal whose default action ends the process (SIGTERM, SIGHUP,
// SIGQUIT, the faults, SIGUSR1, SIGALRM, SIGXCPU, SIGXFSZ, the real-time signals, ...)
// restores the terminal and then takes its usual course. SIGTSTP restores the terminal before the
// stop; after SIGCONT the main flow sets the screen up again. One guard per process.
//
// A front end without a terminal of its own (a window) has SIGINT end the process instead,
// as the other ending signals do: it comes from the terminal the program was started from,
// whose user wants the program gone, not from the program's own keyboard.

#include <cstdint>

namespace qz::host {

class SignalGuard {
 public:
  enum class Interrupt : std::uint8_t {
    Noted,  // SIGINT is noted for the main flow (takeInterrupt)
    Ends,   // SIGINT ends the process like SIGTERM
  };

  explicit SignalGuard(Interrupt interrupt = Interrupt::Noted);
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
