/*
 * Drives the controlling terminal: opens /dev/tty, switches it to raw mode with the alternate
 * screen and input protocols, and undoes all of it again. The original modes, the descriptor and
 * the redirected standard error live in one process-wide plain struct (g_saved) rather than in the
 * object, so both leave() and the signal path restoreFromSignal() can undo the same state. enter()
 * must save the modes before going raw; leave() writes the closing sequence and epilogue before
 * restoring them; reenter() picks up after a stop.
 */
#include "host/terminal_device.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace qz::host {
namespace {

constexpr char kEnter[] =
    "\x1b[?1049h"                        // alternate screen (cursor saved)
    "\x1b[?7l"                           // no autowrap: the last column never scrolls
    "\x1b[?25l"                          // cursor hidden until the PC shows its own
    "\x1b[?1000h\x1b[?1002h\x1b[?1003h"  // mouse: clicks, drags, motion without buttons
    "\x1b[?1006h"                        // mouse reports in SGR form
    "\x1b[>1u"                           // kitty keyboard protocol: unambiguous keys
    "\x1b[>4;2m"                         // xterm modifyOtherKeys
    "\x1b[0m\x1b[2J";
constexpr char kLeave[] =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l"
    "\x1b[<u"
    "\x1b[>4m"
    "\x1b[0m\x1b[?7h\x1b[?25h"
    "\x1b[?1049l";

// What a signal handler needs to put the terminal back; only plain data.
struct Saved {
  int fd = -1;
  termios modes{};
  // Read from signal handlers, hence volatile sig_atomic_t; restoreFromSignal clears it first, so
  // a second signal does not restore twice.
  volatile sig_atomic_t entered = 0;
  int stderrCopy = -1;   // the real standard error while it is kept aside
  int stderrStore = -1;  // where stray writes go meanwhile (memory file)
};
// The single saved state behind the one device per process.
Saved g_saved;

// Uses only write and nanosleep, so giveStderrBack can call it on the signal path. EINTR is
// retried at once; a zero write or EAGAIN sleeps 1 ms, giving up after 999 stalls in a row (about
// a second); any other error stops.
void writeAll(int fd, const char* p, std::size_t n) {
  int stalls = 0;
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      // Progress resets the stall count, so only consecutive stalls count toward the limit.
      stalls = 0;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if ((w == 0 || errno == EAGAIN) && ++stalls < 1000) {
      timespec ts{0, 1'000'000};
      nanosleep(&ts, nullptr);
      continue;
    }
    return;  // the terminal is gone
  }
}

// The copy goes at descriptor 3 or above, close-on-exec; if either the copy or the memory file
// fails, standard error stays on the terminal.
void keepStderrAside() {
  if (!isatty(2)) return;  // redirected elsewhere: it cannot disturb the screen
  int copy = fcntl(2, F_DUPFD_CLOEXEC, 3);
  int store = memfd_create("qz-stderr", MFD_CLOEXEC);
  if (copy < 0 || store < 0) {
    if (copy >= 0) close(copy);
    if (store >= 0) close(store);
    return;
  }
  // From here every write to descriptor 2 lands in the memory file.
  dup2(store, 2);
  g_saved.stderrCopy = copy;
  g_saved.stderrStore = store;
}

// Async-signal-safe.
void giveStderrBack() {
  if (g_saved.stderrCopy < 0) return;
  // Descriptor 2 goes back first so the replay below reaches the real standard error.
  dup2(g_saved.stderrCopy, 2);
  char buf[4096];
  // The memory file shares its offset with the old descriptor 2, which sits at the end of what was
  // written, so reading starts from the top.
  lseek(g_saved.stderrStore, 0, SEEK_SET);
  for (;;) {
    ssize_t n = read(g_saved.stderrStore, buf, sizeof buf);
    if (n <= 0) break;
    writeAll(2, buf, static_cast<std::size_t>(n));
  }
  close(g_saved.stderrStore);
  close(g_saved.stderrCopy);
  g_saved.stderrCopy = g_saved.stderrStore = -1;
}

// Works on a copy: bytes arrive unchanged and one at a time (VMIN 1, VTIME 0), keys raise no
// signals (Ctrl-C is a plain byte) and output gets no processing, so written text needs CR LF.
termios rawModes(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

std::unique_ptr<TerminalDevice> TerminalDevice::open(std::string& error) {
  // /dev/tty is the controlling terminal even when standard input and output are redirected;
  // O_NOCTTY keeps the open from changing which terminal that is.
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
    return nullptr;
  }
  termios t;
  if (tcgetattr(fd, &t) != 0) {
    error = std::string("/dev/tty is not a terminal: ") + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TerminalDevice>(new TerminalDevice(fd));
}

TerminalDevice::TerminalDevice(int fd) : fd_(fd) {}

TerminalDevice::~TerminalDevice() {
  if (entered()) leave();
  close(fd_);
}

bool TerminalDevice::size(int& cols, int& rows) const {
  winsize ws{};
  // A zero width or height counts as unknown, like a failed ioctl.
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

bool TerminalDevice::entered() const {
  return g_saved.entered && g_saved.fd == fd_;
}

void TerminalDevice::enter() {
  if (entered()) return;
  termios saved;
  // If the modes cannot be read, nothing changes and entered() stays false.
  if (tcgetattr(fd_, &saved) != 0) return;
  g_saved.fd = fd_;
  g_saved.modes = saved;
  termios raw = rawModes(saved);
  tcsetattr(fd_, TCSANOW, &raw);
  keepStderrAside();
  g_saved.entered = 1;
  write(kEnter);
}

void TerminalDevice::reenter() {
  // The signal restore ran during the stop: the modes now in force become the ones to restore
  // later, and standard error is kept aside again. Otherwise only the raw modes are applied again.
  if (!g_saved.entered && g_saved.fd == fd_) {
    termios current;
    if (tcgetattr(fd_, &current) == 0) g_saved.modes = current;
    termios raw = rawModes(g_saved.modes);
    tcsetattr(fd_, TCSANOW, &raw);
    keepStderrAside();
    g_saved.entered = 1;
  } else {
    termios raw = rawModes(g_saved.modes);
    tcsetattr(fd_, TCSANOW, &raw);
  }
  write(kEnter);
}

void TerminalDevice::leave(std::string_view epilogue) {
  if (!entered()) return;
  std::string out = kLeave;
  out.append(epilogue);
  write(out);
  // TCSADRAIN waits until the closing bytes and epilogue are sent, so the epilogue still goes out
  // under raw output.
  tcsetattr(fd_, TCSADRAIN, &g_saved.modes);
  g_saved.entered = 0;
  // After the modes, so the kept text prints on the normal screen with normal output processing.
  giveStderrBack();
}

void TerminalDevice::write(std::string_view bytes) {
  writeAll(fd_, bytes.data(), bytes.size());
}

void TerminalDevice::restoreFromSignal() {
  if (!g_saved.entered) return;
  g_saved.entered = 0;
  // sizeof counts the terminating NUL, which is not sent.
  writeAll(g_saved.fd, kLeave, sizeof kLeave - 1);
  tcsetattr(g_saved.fd, TCSANOW, &g_saved.modes);
  giveStderrBack();
}

// Writes all of s to fd, going on after interruptions; stops at a real error.
void writeAllTo(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace qz::host
