#pragma once
// The virtual PC's front end in a real Linux terminal: video memory shown as frames, the
// speaker's two-tone beep (and every other beep) as the terminal bell, the terminal's keys
// and mouse reports decoded as raw input, signals (resize, stop and continue, Ctrl-Break)
// handled. The machine feed does the rest; the machine is made on that feed (port).
//
// The terminal is taken over lazily, the first time video memory changes or the program
// waits, so a refusal written to DOS standard output before anything is drawn goes to
// the normal standard output and the terminal stays untouched.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/frame.hpp"
#include "host/frame_writer.hpp"
#include "host/front_end.hpp"
#include "host/machine_feed.hpp"
#include "host/signal_guard.hpp"
#include "host/terminal_device.hpp"
#include "input/terminal_decoder.hpp"
#include "platform/host_port.hpp"
#include "platform/machine.hpp"

namespace qz::host {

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

class TerminalHost final : private FrontEnd {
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

  // The machine feed over this terminal: the port the machine is made on.
  platform::HostPort& port() { return feed_; }

 private:
  using Clock = std::chrono::steady_clock;

  // FrontEnd
  void programWaits() override { ensureScreen(); }
  bool present(const platform::VideoMemory& video) override;
  bool presentPending() const override { return pendingBell_; }
  void sound(const platform::ToneEvent& tone) override;
  void beep() override { pendingBell_ = true; }
  void pollEvents(InputSink& sink) override { waitEvents(0, Wait::ForTime, sink); }
  void waitEvents(int timeoutMs, Wait why, InputSink& sink) override;
  void addPollFds(std::vector<pollfd>& fds) override;
  int eventWaitLimitMs() const override;
  void standardOutput(const std::string& text) override;

  bool screenWanted() const;
  void ensureScreen();
  void updateSize();
  void handleSignals(InputSink& sink);
  void readTerminal(InputSink& sink);
  void expireEscIfDue(InputSink& sink);
  int msToEscExpiry() const;
  static void hand(const std::vector<input::InputEvent>& events, InputSink& sink);

  TerminalHostOptions options_;
  std::unique_ptr<TerminalDevice> tty_;
  SignalGuard signals_;
  FrameWriter writer_;
  input::TerminalDecoder decoder_;
  RealClock clock_;
  MachineFeed feed_{*this, clock_};
  platform::Machine* pc_ = nullptr;

  bool screenUp_ = false;
  bool finished_ = false;
  Frame initial_;  // video memory when the machine was attached
  std::uint64_t initialGeneration_ = 0;
  Clock::time_point lastInput_{};
  bool pendingBell_ = false;
  std::uint32_t lastTone_ = 0;
  std::string deferredStdout_;
  Stats stats_;
};

}  // namespace qz::host
