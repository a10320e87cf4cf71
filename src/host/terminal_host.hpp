#pragma once
// The virtual PC's host in a real Linux terminal: the real clock, the terminal's keys and
// mouse fed into the BIOS keyboard buffer and the mouse driver, video memory shown as
// frames (at most about 60 a second, and at once whenever the program waits), the
// speaker's two-tone beep as the terminal bell, children run in the child console.
//
// The terminal is taken over lazily, the first time video memory changes or the program
// waits, so a refusal written to DOS standard output before anything is drawn goes to
// the normal standard output and the terminal stays untouched.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/frame.hpp"
#include "host/frame_writer.hpp"
#include "host/input_parser.hpp"
#include "host/signal_guard.hpp"
#include "host/terminal_device.hpp"
#include "platform/host_port.hpp"
#include "platform/machine.hpp"

namespace qz::host {

class ChildConsole;

struct TerminalHostOptions {
  int escDelayMs = 25;                 // a lone Esc is told from Alt+key after this long
  std::optional<ColourDepth> colours;  // from TERM and COLORTERM when not given
};

// There is no terminal to run in.
struct TerminalUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// 8 colours for terminals known to lack the bright ones, else 16.
ColourDepth colourDepthFor(const char* term, const char* colorterm);

class TerminalHost final : public platform::HostPort {
 public:
  explicit TerminalHost(const TerminalHostOptions& options);  // throws TerminalUnavailable
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // The machine this host shows and feeds (made after the host, as it needs the host).
  void attach(platform::Machine& pc);
  // The program has ended: the terminal is restored, the rows above the cursor's row are
  // left on the normal screen in their colours, then what was kept aside is printed.
  void finish();

  struct Stats {
    std::uint64_t frames = 0;        // frames written
    std::uint64_t bytes = 0;         // bytes written for them
    std::uint64_t repaintBytes = 0;  // what repainting the whole screen each time would take
  };
  const Stats& stats() const { return stats_; }
  bool keepStats = false;

  // HostPort
  std::uint64_t elapsedMs() override;
  std::uint32_t startTimeOfDayMs() override { return startTimeOfDayMs_; }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override;
  void idle() override;
  void delay(std::uint32_t ms) override;
  void poll() override;
  void writeStdout(const std::string& text) override;
  platform::ChildResult runChild(const platform::ChildRequest& request) override;

 private:
  using Clock = std::chrono::steady_clock;
  class ChildEvents;

  bool screenWanted() const;
  void ensureScreen();
  void updateSize();
  bool frameMaybeDirty() const;
  int msToNextFrame() const;
  void renderIfDue();
  // Waits up to timeoutMs for terminal input or a signal and handles what came.
  void service(int timeoutMs, bool waiting = true);
  void handleSignals();
  void readTerminal(bool waiting);
  void expireEscIfDue();
  int msToEscExpiry() const;
  void deliver(const InputEvent& event);
  // Hands queued input to the machine up to and including the next mouse button change, so
  // that the program sees every press before its release, as it would between interrupts.
  void deliverQueued(bool buttonChangeAllowed);
  void deliverMouse(const MouseReport& m);

  TerminalHostOptions options_;
  std::unique_ptr<TerminalDevice> tty_;
  SignalGuard signals_;
  FrameWriter writer_;
  InputParser parser_;
  platform::Machine* pc_ = nullptr;

  Clock::time_point start_;
  std::uint32_t startTimeOfDayMs_ = 0;
  std::uint16_t year_ = 1980;
  std::uint8_t month_ = 1, day_ = 1;

  bool screenUp_ = false;
  bool finished_ = false;
  bool inChild_ = false;
  ChildConsole* console_ = nullptr;
  Frame initial_;  // video memory when the machine was attached
  std::uint64_t initialGeneration_ = 0;
  Frame last_;  // the last frame captured for the terminal
  std::uint64_t renderedGeneration_ = ~std::uint64_t{0};
  Clock::time_point nextFrame_{};
  Clock::time_point lastInput_{};
  std::uint64_t inputCount_ = 0;
  std::deque<InputEvent> queued_;  // read from the terminal, not yet handed over
  bool pendingBell_ = false;
  std::uint32_t lastTone_ = 0;
  std::string deferredStdout_;
  std::uint16_t mouseButtons_ = 0;
  int mouseX_ = -1, mouseY_ = -1;
  Stats stats_;
};

}  // namespace qz::host
