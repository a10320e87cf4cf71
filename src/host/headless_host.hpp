#pragma once
// The virtual PC's host when there is no terminal to run in (standard input and output
// redirected, no controlling terminal, or a terminal that cannot address the cursor), as in
// a nightly job that runs the program-file check with /COMP. A run that never waits for
// input runs to its end: time is the real clock, DOS standard output goes to standard
// output, and what the program left on the screen is written to standard output as text
// when it ends. The first wait for input, or a child program, ends the run instead
// (NeedsTerminal), after what the screen showed so far has been written out.

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/signal_guard.hpp"
#include "host/start_clock.hpp"
#include "platform/host_port.hpp"
#include "platform/machine.hpp"

namespace qz::host {

// The run needs a terminal from here on.
struct NeedsTerminal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HeadlessHost final : public platform::HostPort {
 public:
  // why: the reason there is no terminal, for the message when one is needed.
  explicit HeadlessHost(std::string why);
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  void attach(platform::Machine& pc) { pc_ = &pc; }
  // Writes the screen's text to standard output (once).
  void finish();
  const std::string& reason() const { return why_; }

  // The rows of the screen down to its last non-blank one, blanks at their ends cut,
  // as UTF-8 lines.
  static std::string screenText(const platform::VideoMemory& video);

  // HostPort
  std::uint64_t elapsedMs() override { return clock_.elapsedMs(); }
  std::uint32_t startTimeOfDayMs() override { return clock_.startTimeOfDayMs(); }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override {
    clock_.startDate(year, month, day);
  }
  void idle() override;  // throws NeedsTerminal
  void delay(std::uint32_t ms) override;
  void poll() override;
  void writeStdout(const std::string& text) override;
  platform::ChildResult runChild(const platform::ChildRequest& request) override;  // throws

 private:
  void handleSignals();

  std::string why_;
  SignalGuard signals_;  // ending signals still put the program file back
  platform::Machine* pc_ = nullptr;
  StartClock clock_;
  bool finished_ = false;
};

}  // namespace qz::host
