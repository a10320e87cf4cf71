#pragma once
// The virtual PC's host in a window: the real clock; SDL's keys and mouse fed into the BIOS
// keyboard buffer, the shift flags and the mouse driver; video memory drawn by the screen
// renderer with the VGA's blinking and cursor; the speaker played as square waves; children
// run in the child console shown in the window. Closing the window is a hang-up.

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "host/child_console.hpp"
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

class WindowHost final : public platform::HostPort {
 public:
  explicit WindowHost(const WindowOptions& options);  // throws DisplayUnavailable
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void attach(platform::Machine& pc);
  void finish();

  // HostPort
  std::uint64_t elapsedMs() override;
  std::uint32_t startTimeOfDayMs() override { return startTimeOfDayMs_; }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override;
  void idle() override;
  void delay(std::uint32_t ms) override;
  void poll() override;
  void writeStdout(const std::string& text) override;
  platform::ChildResult runChild(const platform::ChildRequest& request) override;

  WindowDisplay& display() { return display_; }
  // The picture of video memory as the window shows it now.
  render::Image picture();
  // Handles the window's events that have arrived, without waiting.
  void handlePendingEvents();
  // Called when the window is closed; a hang-up by default.
  std::function<void()> onClose;
  // Where the screenshot key (Print Screen) writes its pictures.
  std::string screenshotPrefix = "QZ-screen-";

 private:
  using Clock = std::chrono::steady_clock;
  class ChildEvents;

  void renderIfDue(bool force = false);
  int msToNextChange();
  // Waits up to timeoutMs for an event and handles it and all that follow it.
  void service(int timeoutMs, bool waiting);
  void handle(const SDL_Event& e, bool waiting);
  void handleKey(const SDL_KeyboardEvent& k);
  void queueMouse(const SDL_Event& e);
  void deliverQueued(bool buttonChangeAllowed);
  void writeScreenshot();
  void beep();

  WindowOptions options_;
  WindowDisplay display_;
  std::unique_ptr<WindowAudio> audio_;
  platform::Machine* pc_ = nullptr;
  Clock::time_point start_;
  std::uint32_t startTimeOfDayMs_ = 0;
  std::uint16_t year_ = 1980;
  std::uint8_t month_ = 1, day_ = 1;

  bool finished_ = false;
  host::ChildConsole* console_ = nullptr;  // while a child runs
  std::uint64_t shownGeneration_ = ~std::uint64_t{0};
  render::RenderOptions shownPhase_{};
  Clock::time_point nextFrame_{};
  std::uint64_t inputCount_ = 0;
  int screenshots_ = 0;

  struct MouseChange {
    int col = -1, row = -1;     // new cell, or -1
    std::uint16_t buttons = 0;  // driver bits after the change
    bool buttonChange = false;
    host::MouseReport report;  // for a child's console
  };
  std::deque<MouseChange> queued_;
  std::uint16_t buttons_ = 0;
  int mouseCol_ = -1, mouseRow_ = -1;
};

}  // namespace qz::window
