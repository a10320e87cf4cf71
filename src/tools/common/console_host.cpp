#include "tools/common/console_host.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/cp437.hpp"
#include "platform/keyboard.hpp"
#include "platform/runtime.hpp"

namespace qz::tools {

namespace {

constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::uint16_t kEsc = 0x011B;
constexpr std::uint16_t kBackspace = 0x0E08;
constexpr std::uint16_t kTab = 0x0F09;

// Scan codes of the main block of a US keyboard; the shifted row gives the same codes.
std::uint8_t scanOf(char c) {
  static const char* const plain[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                      "\\zxcvbnm,./"};
  static const char* const shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                        "|ZXCVBNM<>?"};
  static const std::uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; plain[r][i]; ++i) {
      if (plain[r][i] == c || shifted[r][i] == c) return static_cast<std::uint8_t>(first[r] + i);
    }
  }
  return c == ' ' ? 0x39 : 0;
}

// Key word of a finished escape sequence (without the Esc), 0 when it means nothing here.
std::uint16_t keyOfSequence(std::string_view seq) {
  if (seq.size() < 2) return 0;
  const char intro = seq[0];
  const char final = seq.back();
  if (intro == 'O') {
    switch (final) {
      case 'P':
        return 0x3B00;
      case 'Q':
        return 0x3C00;
      case 'R':
        return 0x3D00;
      case 'S':
        return 0x3E00;
      default:
        break;
    }
  }
  switch (final) {
    case 'A':
      return 0x4800;
    case 'B':
      return 0x5000;
    case 'C':
      return 0x4D00;
    case 'D':
      return 0x4B00;
    case 'H':
      return 0x4700;
    case 'F':
      return 0x4F00;
    default:
      break;
  }
  if (intro != '[' || final != '~') return 0;
  int number = 0;
  for (std::size_t i = 1; i + 1 < seq.size() && seq[i] >= '0' && seq[i] <= '9'; ++i) {
    number = number * 10 + (seq[i] - '0');
  }
  switch (number) {
    case 1:
    case 7:
      return 0x4700;
    case 4:
    case 8:
      return 0x4F00;
    case 2:
      return 0x5200;
    case 3:
      return 0x5300;
    case 5:
      return 0x4900;
    case 6:
      return 0x5100;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<std::uint16_t>((0x3B + number - 11) << 8);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<std::uint16_t>((0x40 + number - 17) << 8);
    case 23:
      return 0x8500;
    case 24:
      return 0x8600;
    default:
      return 0;
  }
}

}  // namespace

std::uint16_t keyWordOfChar(std::uint8_t ch) {
  switch (ch) {
    case '\r':
      return kEnter;
    case 0x1B:
      return kEsc;
    case '\t':
      return kTab;
    case '\b':
    case 0x7F:
      return kBackspace;
    default:
      break;
  }
  if (ch >= 1 && ch <= 26) {  // Ctrl+letter
    return static_cast<std::uint16_t>((scanOf(static_cast<char>('a' + ch - 1)) << 8) | ch);
  }
  const std::uint8_t scan = ch < 0x80 ? scanOf(static_cast<char>(ch)) : 0;
  return static_cast<std::uint16_t>((scan << 8) | ch);
}

void KeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
}

std::vector<std::uint16_t> KeyDecoder::take(bool flush) {
  std::vector<std::uint16_t> keys;
  std::size_t i = 0;
  const std::size_t n = pending_.size();
  while (i < n) {
    const auto b = static_cast<std::uint8_t>(pending_[i]);
    if (b == 0x1B) {
      if (i + 1 >= n) {
        if (!flush) break;
        keys.push_back(kEsc);
        ++i;
        continue;
      }
      const char next = pending_[i + 1];
      if (next == '[' || next == 'O') {
        // A control sequence: parameters, then a final byte from 40h to 7Eh.
        std::size_t j = i + 2;
        while (j < n && !(pending_[j] >= 0x40 && pending_[j] <= 0x7E)) ++j;
        if (j >= n) {
          if (!flush) break;
          i = n;  // an unfinished sequence is dropped
          continue;
        }
        if (std::uint16_t k = keyOfSequence(std::string_view(pending_).substr(i + 1, j - i))) {
          keys.push_back(k);
        }
        i = j + 1;
        continue;
      }
      if (next == 0x1B) {
        keys.push_back(kEsc);
        ++i;
        continue;
      }
      // Esc and a character: the terminal's way of sending Alt with that key.
      const std::uint8_t scan = scanOf(next);
      keys.push_back(scan ? static_cast<std::uint16_t>(scan << 8) : kEsc);
      i += scan ? 2 : 1;
      continue;
    }
    if (b < 0x80) {
      ++i;
      if (b == '\n') {
        keys.push_back(kEnter);
      } else if (b == '\r') {
        if (!plain_) keys.push_back(kEnter);
      } else if (b != 0) {
        keys.push_back(keyWordOfChar(b));
      }
      continue;
    }
    // A UTF-8 sequence: the character it gives, when code page 437 has one.
    const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + len > n && !flush) break;
    if (len == 1 || i + len > n) {
      ++i;
      keys.push_back(keyWordOfChar('?'));
      continue;
    }
    char32_t ch = b & (0xFF >> (len + 1));
    bool valid = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<std::uint8_t>(pending_[i + k]);
      if ((c & 0xC0) != 0x80) valid = false;
      ch = (ch << 6) | (c & 0x3F);
    }
    if (!valid) {
      ++i;
      keys.push_back(keyWordOfChar('?'));
      continue;
    }
    i += len;
    if (auto cp = platform::unicodeToCp437(ch)) keys.push_back(keyWordOfChar(*cp));
  }
  pending_.erase(0, i);
  return keys;
}

// --- Terminal mode -----------------------------------------------------------------------

namespace {

struct TerminalState {
  bool saved = false;
  termios original{};
};

TerminalState& terminalState() {
  static TerminalState state;
  return state;
}

extern "C" void restoreOnSignal(int sig) {
  restoreTerminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void enterRawTerminal() {
  TerminalState& st = terminalState();
  if (st.saved || !isatty(STDIN_FILENO)) return;
  if (tcgetattr(STDIN_FILENO, &st.original) != 0) return;
  termios raw = st.original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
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
    : start_(std::chrono::steady_clock::now()),
      decoder_(!isatty(STDIN_FILENO)),
      stdinTty_(isatty(STDIN_FILENO) != 0),
      stdoutTty_(isatty(STDOUT_FILENO) != 0) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  year_ = static_cast<std::uint16_t>(local.tm_year + 1900);
  month_ = static_cast<std::uint8_t>(local.tm_mon + 1);
  day_ = static_cast<std::uint8_t>(local.tm_mday);
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
  startTimeOfDayMs_ = static_cast<std::uint32_t>(
      ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
  if (stdinTty_) enterRawTerminal();
}

ConsoleHost::~ConsoleHost() {
  restoreTerminal();
}

std::uint64_t ConsoleHost::elapsedMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start_)
                                        .count());
}

void ConsoleHost::startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) {
  year = year_;
  month = month_;
  day = day_;
}

void ConsoleHost::pump(int timeoutMs) {
  if (inputEof_) {
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return;
  }
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  int ready = ::poll(&pfd, 1, timeoutMs);
  while (ready > 0) {
    char buf[256];
    const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got <= 0) {
      inputEof_ = true;
      break;
    }
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)));
    ready = ::poll(&pfd, 1, 0);
  }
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
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
}

platform::ChildResult ConsoleHost::runChild(const platform::ChildRequest&) {
  platform::ChildResult result;
  result.dosError = 1;  // a tool starts no child programs
  return result;
}

}  // namespace qz::tools
