#pragma once
// What a front end does for the machine feed: it shows video memory, sounds the speaker and
// supplies the user's raw input. Everything else (the clock, the program's waits, handing
// input to the BIOS keyboard buffer and the mouse driver, child programs) is the feed's, so
// that every front end (the terminal, a window, the test machine's script) behaves alike.

#include <poll.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/key_event.hpp"
#include "platform/host_port.hpp"
#include "platform/speaker.hpp"
#include "platform/video.hpp"

namespace qz::host {

// Where a front end hands the user's raw input. Events are queued in order and handed to the
// machine by the feed's rules.
class InputSink {
 public:
  // A key press; the feed makes its BIOS key word (or hands it to a running child).
  virtual void key(const input::KeyPress& key) = 0;
  // A BIOS key word as it stands (scan code high, character low).
  virtual void keyWord(std::uint16_t word) = 0;
  // A mouse report in screen cells (0-based).
  virtual void mouse(const input::MouseReport& report) = 0;
  // The pointer moved to x, y in the mouse driver's pixels (8 x 8 to a text cell).
  virtual void mouseMove(int x, int y) = 0;
  // The buttons held now: bit 0 left, 1 right, 2 centre.
  virtual void mouseButtons(std::uint16_t held) = 0;
  // Ctrl-Break: the machine's handler runs between two steps of the program.
  virtual void ctrlBreak() = 0;

 protected:
  ~InputSink() = default;
};

// Why the program waits.
enum class Wait : std::uint8_t {
  ForInput,  // it has nothing to do until the user acts (idle)
  ForTime,   // time passes (delay); input that arrives meanwhile is handed over too
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // --- Showing ------------------------------------------------------------------------------
  // The program waits or starts a child: a front end that shows its screen only once it is
  // needed shows it now.
  virtual void programWaits() {}
  // Shows video memory: the cells, the hardware cursor and the user glyphs. Returns whether
  // anything new was shown; the feed then leaves frameIntervalMs before the next frame.
  virtual bool present(const platform::VideoMemory& video) = 0;
  // Something waits to be shown although video memory is unchanged (a bell).
  virtual bool presentPending() const { return false; }
  // The shortest time between two frames; 0 shows every change at once.
  virtual int frameIntervalMs() const { return 16; }

  // --- Sound --------------------------------------------------------------------------------
  // A speaker event as the program makes it.
  virtual void sound(const platform::ToneEvent& tone) = 0;
  // The machine beeps: the keyboard buffer is full, or a child program rang the bell.
  virtual void beep() = 0;

  // --- Raw input ----------------------------------------------------------------------------
  // Hands the events that have arrived to sink, without waiting.
  virtual void pollEvents(InputSink& sink) = 0;
  // Waits up to timeoutMs for events and hands them to sink; may return early, when some
  // came or anything else needs the feed's attention.
  virtual void waitEvents(int timeoutMs, Wait why, InputSink& sink) = 0;

  // --- While a child program runs -----------------------------------------------------------
  // Descriptors whose readiness means events for pollEvents (a terminal's input).
  virtual void addPollFds(std::vector<pollfd>& /*fds*/) {}
  // How long the child session may sleep before pollEvents must look again; -1 for as long
  // as it likes (a front end whose events all come through addPollFds).
  virtual int eventWaitLimitMs() const { return -1; }
  // A front end that stands in for child programs (the test machine) answers here; the
  // feed runs the program in the child console otherwise.
  virtual std::optional<platform::ChildResult> childInstead(const platform::ChildRequest&) {
    return std::nullopt;
  }

  // --- Text ---------------------------------------------------------------------------------
  // DOS standard output (CP437 text with its line ends).
  virtual void standardOutput(const std::string& text) = 0;
};

// The machine's clock: the real one, or the test machine's virtual one.
class MachineClock {
 public:
  virtual ~MachineClock() = default;
  virtual std::uint64_t elapsedMs() const = 0;
  virtual std::uint32_t startTimeOfDayMs() const = 0;
  virtual void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) const = 0;
};

}  // namespace qz::host
