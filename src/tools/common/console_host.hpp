#pragma once
// The host side of a suite tool run from a terminal or from the shell's child console: the
// real clock, keys from standard input fed into the BIOS keyboard buffer, and standard
// output in UTF-8. Child programs are not supported (a tool never starts one).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/start_clock.hpp"
#include "input/terminal_decoder.hpp"
#include "platform/host_port.hpp"

namespace qz::platform {
class BiosKeyboard;
}

namespace qz::tools {

// The BIOS key words of the bytes on standard input, read by the same decoder as the
// shell's terminal (mouse reports are dropped: a tool has no mouse). A lone Esc is only
// known as such when no more bytes follow it, so the caller says when the bytes at hand are
// all there is for now (flush).
class KeyDecoder {
 public:
  // plainInput: the bytes come from a file or pipe (a line feed is Enter and carriage
  // returns are dropped); otherwise from a terminal in raw mode.
  explicit KeyDecoder(bool plainInput) : decoder_(plainInput) {}
  void feed(std::string_view bytes);
  // Key words decoded so far; with flush, an unfinished sequence is taken as it stands.
  std::vector<std::uint16_t> take(bool flush);

 private:
  input::TerminalDecoder decoder_;
  std::vector<input::InputEvent> events_;
};

// DOS standard output (CP437) as the host gets it: UTF-8, with line ends, tabs, bell,
// backspace and escape kept as controls; for a file or pipe (not terminal) CR LF becomes LF.
std::string consoleText(std::string_view text, bool terminal);

class ConsoleHost : public platform::HostPort {
 public:
  ConsoleHost();
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  // Keys go into this buffer (the machine's BIOS keyboard) once it is known.
  void attachKeyboard(platform::BiosKeyboard& keyboard) { keyboard_ = &keyboard; }
  // Standard input ended and every key it gave has been delivered.
  bool inputEnded() const { return inputEof_ && decodedEmpty_; }
  // When standard input has ended, a program that still waits for a key gets Esc; after
  // this many of those it is ended (Halt with exit status 3) so that it cannot wait forever.
  int escAfterEndLimit = 64;

  std::uint64_t elapsedMs() override { return clock_.elapsedMs(); }
  std::uint32_t startTimeOfDayMs() override { return clock_.startTimeOfDayMs(); }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) override {
    clock_.startDate(year, month, day);
  }
  void idle() override;
  void delay(std::uint32_t ms) override;
  void poll() override;
  void writeStdout(const std::string& text) override;
  platform::ChildResult runChild(const platform::ChildRequest& request) override;

 private:
  void pump(int timeoutMs);
  void deliver(bool flush);

  host::StartClock clock_;
  platform::BiosKeyboard* keyboard_ = nullptr;
  KeyDecoder decoder_;
  std::vector<std::uint16_t> queued_;  // decoded keys waiting for room in the buffer
  bool stdinTty_ = false;
  bool stdoutTty_ = false;
  bool inputEof_ = false;
  bool decodedEmpty_ = true;
  int escAfterEnd_ = 0;
};

// Raw keyboard mode for a terminal on standard input, restored by restoreTerminal (also
// registered to run at exit and on fatal signals). Does nothing when stdin is not a tty.
void enterRawTerminal();
void restoreTerminal();

}  // namespace qz::tools
