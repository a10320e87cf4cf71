#pragma once
// The real terminal: /dev/tty opened close-on-exec, raw mode over termios, the alternate
// screen with mouse tracking (1000, 1002, 1003, 1006) and the kitty keyboard protocol and
// xterm's modifyOtherKeys requested, and everything put back on the way out. While the
// screen is up, stray writes to standard error are kept aside (the screen would be
// corrupted by them) and printed once the terminal is restored.
//
// The restore is also reachable from signal handlers (restoreFromSignal), so a fatal
// signal, SIGTERM, SIGHUP or a stop leaves the terminal usable; one device per process.

#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

namespace qz::host {

class TerminalDevice {
 public:
  // Opens the controlling terminal; empty with a reason when there is none.
  static std::unique_ptr<TerminalDevice> open(std::string& error);
  ~TerminalDevice();
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  int fd() const { return fd_; }
  bool size(int& cols, int& rows) const;

  // Raw mode, alternate screen, protocols, standard error kept aside.
  void enter();
  // Back to the normal screen with the terminal's modes restored; `epilogue` is written
  // on the normal screen before the modes change back (raw output: CR LF line ends).
  void leave(std::string_view epilogue = {});
  bool entered() const;
  // After the process was stopped and continued: raw mode and the screen again.
  void reenter();

  // Writes all of it (one write call unless the terminal takes less).
  void write(std::string_view bytes);

  // Async-signal-safe: puts the terminal back if the screen is up.
  static void restoreFromSignal();

 private:
  explicit TerminalDevice(int fd);
  int fd_;
};

// Writes all of s to fd (standard output of the program's text), going on after
// interruptions; stops at a real error.
void writeAllTo(int fd, std::string_view s);

}  // namespace qz::host
