#pragma once
// The virtual PC's host in a window: the machine feed over a window front end. The front
// end shows video memory as the screen renderer draws it, with the VGA's blinking and
// cursor; hands SDL's keys (by scan code, with the BIOS shift flags) and mouse (in picture
// pixels) to the feed; plays the speaker as square waves. Closing the window is a hang-up;
// Alt+Enter switches full screen; Print Screen writes the picture as a PNG file.
//
// The signal guard is taken before SDL starts, so SDL leaves SIGINT and SIGTERM alone: every
// signal that ends the process (SIGINT among them, the hang-up of closing the window too)
// first runs the guard's action, which puts the program file back, and the process then
// ends with the window and the sound device.

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/front_end.hpp"
#include "host/machine_feed.hpp"
#include "host/shell_run.hpp"
#include "host/signal_guard.hpp"
#include "platform/host_port.hpp"
#include "platform/machine.hpp"
#include "render/screen_image.hpp"
#include "window/window_audio.hpp"
#include "window/window_display.hpp"
#include "window/window_options.hpp"

namespace qz::window {

// The VGA's blinking at 70 frames a second: the cursor every 8 frames, bit 7 every 16.
inline constexpr int kFramesPerSecond = 70;
inline constexpr int kCursorToggleFrames = 8;
inline constexpr int kBlinkToggleFrames = 16;

// Blinking and cursor phases at a time on the machine's clock.
render::RenderOptions phaseAt(std::uint64_t ms, bool brightBackgrounds);

class WindowHost final : public host::ShellHost, private host::FrontEnd {
 public:
  explicit WindowHost(const WindowOptions& options);  // throws DisplayUnavailable
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The machine this host shows and feeds (made after the host, as it needs the host).
  void attach(platform::Machine& pc) override;
  // The program has ended: nothing more is shown or sounded.
  void finish() override;

  // The machine feed over this window: the port the machine is made on.
  platform::HostPort& port() override { return feed_; }

  WindowDisplay& display() { return display_; }
  // The picture of video memory as the window shows it now.
  render::Image picture();
  // Called when the window is closed; a hang-up by default.
  std::function<void()> onClose;
  // Where the screenshot key (Print Screen) writes its pictures (a number and .png follow).
  std::string screenshotPrefix = "QZ-screen-";

 private:
  // FrontEnd
  bool present(const platform::VideoMemory& video) override;
  bool presentPending() const override;
  void sound(const platform::ToneEvent& tone) override;
  void beep() override;
  void pollEvents(host::InputSink& sink) override;
  void waitEvents(int timeoutMs, host::Wait why, host::InputSink& sink) override;
  // SDL's events have no descriptor: a running child's session looks every 10 ms.
  int eventWaitLimitMs() const override { return 10; }
  void standardOutput(const std::string& text) override;

  int msToPhaseChange() const;
  void handle(const SDL_Event& e, host::InputSink& sink);
  void handleKey(const SDL_KeyboardEvent& k, host::InputSink& sink);
  void handleMouse(const SDL_Event& e, host::InputSink& sink);
  void writeScreenshot();

  host::SignalGuard signals_{host::SignalGuard::Interrupt::Ends};  // before SDL starts
  WindowOptions options_;
  WindowDisplay display_;
  host::RealClock clock_;
  std::unique_ptr<WindowAudio> audio_;
  host::MachineFeed feed_;
  platform::Machine* pc_ = nullptr;
  bool finished_ = false;
  render::RenderOptions shownPhase_{};
  bool shownBlinks_ = false;  // the shown screen has a blinking attribute or the cursor
  int screenshots_ = 0;
};

}  // namespace qz::window
