/*
 * Connects a tool to the host terminal. pump reads whatever standard input has, waiting up to a
 * timeout, and KeyDecoder turns those bytes into BIOS key words. deliver then moves the words into
 * the attached BIOS keyboard buffer as far as it has room, keeping the rest queued in order. idle,
 * poll and delay all run pump and then deliver. A terminal on stdin is put into raw mode on
 * construction and restored on destruction, at exit or on a handled signal, and output goes
 * through consoleText before being written.
 */
#include "tools/common/console_host.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "input/bios_keys.hpp"
#include "platform/cp437.hpp"
#include "platform/keyboard.hpp"
#include "platform/runtime.hpp"

namespace qz::tools {

namespace {

// Key word format: scan code 0x01 in the high byte and character 0x1B in the low byte.
constexpr std::uint16_t kEsc = 0x011B;

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  decoder_.feed(bytes, events_);
}

std::vector<std::uint16_t> KeyDecoder::take(bool flush) {
  // Flushing ends any unfinished escape sequence, so a lone Esc byte becomes an Esc key.
  if (flush) decoder_.expire(events_);
  std::vector<std::uint16_t> keys;
  for (const auto& e : events_) {
    if (e.type != input::InputEvent::KeyEvent) continue;
    // Only key events count, and those whose BIOS word is 0 are dropped.
    if (std::uint16_t word = input::biosKeyWord(e.key)) keys.push_back(word);
  }
  events_.clear();
  return keys;
}

// --- Terminal mode -----------------------------------------------------------------------

namespace {

struct TerminalState {
  bool saved = false;
  termios original{};
};

TerminalState& terminalState() {
  // One shared record of the saved terminal settings, used by enterRawTerminal, restoreTerminal
  // and the signal handler.
  static TerminalState state;
  return state;
}

// Restores the terminal, then re-raises the signal with its default action so the process ends as
// that signal normally would.
extern "C" void restoreOnSignal(int sig) {
  restoreTerminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void enterRawTerminal() {
  TerminalState& st = terminalState();
  // While settings are saved, a second call changes nothing; a non-terminal stdin is left alone.
  if (st.saved || !isatty(STDIN_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &st.original) != 0) return;
  termios raw = st.original;
  // Turning off ISIG makes Ctrl+C arrive as byte 3 instead of a signal, and turning off ICANON and
  // ECHO delivers bytes one at a time without echo.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  // Turning off ICRNL and INLCR keeps CR and LF as typed, and turning off IXON makes Ctrl+S and
  // Ctrl+Q ordinary bytes.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
  // A read returns as soon as one byte is there; pump reads only after poll reports input.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  st.saved = true;
  std::atexit(restoreTerminal);
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) std::signal(sig, restoreOnSignal);
}

void restoreTerminal() {
  TerminalState& st = terminalState();
  if (!st.saved) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &st.original);
  st.saved = false;
}

// --- The host port -----------------------------------------------------------------------

ConsoleHost::ConsoleHost()
    : decoder_(!isatty(STDIN_FILENO)),
      stdinTty_(isatty(STDIN_FILENO) != 0),
      stdoutTty_(isatty(STDOUT_FILENO) != 0) {
  if (stdinTty_) enterRawTerminal();
}

ConsoleHost::~ConsoleHost() {
  restoreTerminal();
}

void ConsoleHost::pump(int timeoutMs) {
  // After end of input, pump only sleeps out the timeout, so idle() does not spin.
  if (inputEof_) {
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return;
  }
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  int ready = ::poll(&pfd, 1, timeoutMs);
  // Keeps reading while a zero-timeout poll reports more, draining all input available now.
  while (ready > 0) {
    char buf[256];
    const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    // A zero-length read or an error marks input as ended for good.
    if (got <= 0) {
      inputEof_ = true;
      break;
    }
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)));
    ready = ::poll(&pfd, 1, 0);
  }
  // Flushing here means a lone Esc at the end of a burst is delivered now rather than held.
  for (std::uint16_t k : decoder_.take(true)) queued_.push_back(k);
}

void ConsoleHost::deliver(bool waiting) {
  std::size_t used = 0;
  if (keyboard_) {
    while (used < queued_.size() && keyboard_->push(queued_[used])) ++used;
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(used));
  }
  decodedEmpty_ = queued_.empty();
  if (waiting && keyboard_ && inputEnded() && !keyboard_->pending()) {
    // Nothing more will ever come: answer a waiting program with Esc, but not forever.
    if (++escAfterEnd_ > escAfterEndLimit) throw platform::Halt{3};
    keyboard_->push(kEsc);
  }
}

void ConsoleHost::idle() {
  pump(20);
  deliver(true);
}

void ConsoleHost::poll() {
  pump(0);
  deliver(false);
}

void ConsoleHost::delay(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  poll();
}

std::string consoleText(std::string_view text, bool terminal) {
  std::string out;
  // Extra room because non-ASCII CP437 bytes take more than one byte in UTF-8.
  out.reserve(text.size() + text.size() / 4);
  std::size_t start = 0;
  auto flushRun = [&](std::size_t end) {
    if (end > start) out += platform::cp437ToUtf8(text.substr(start, end - start));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    // Line ends, tabs, bell, backspace and escape keep their control meaning on the host.
    if (b == '\r' || b == '\n' || b == '\t' || b == 0x07 || b == 0x08 || b == 0x1B) {
      flushRun(i);
      start = i + 1;
      const bool crBeforeLf = b == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
      // When output is not a terminal, the CR of a CR LF pair is dropped, so "A\r\nB" becomes
      // "A\nB".
      if (!(crBeforeLf && !terminal)) out.push_back(static_cast<char>(b));
    }
  }
  flushRun(text.size());
  return out;
}

void ConsoleHost::writeStdout(const std::string& text) {
  const std::string out = consoleText(text, stdoutTty_);
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t put = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    // A failed or zero-length write stops the loop without writing the rest.
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
}

platform::ChildResult ConsoleHost::runChild(const platform::ChildRequest&) {
  platform::ChildResult result;
  // Every request fails with DOS error 1.
  result.dosError = 1;  // a tool starts no child programs
  return result;
}

}  // namespace qz::tools
