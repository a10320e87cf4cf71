/*
 * Implements the FrontEnd over a TerminalDevice and a SignalGuard. The screen is taken lazily:
 * present() and standardOutput() compare video memory with the snapshot taken at attach(), and
 * until it differs (or the program waits) nothing is drawn and DOS output goes straight to
 * standard output. waitEvents() polls the terminal and the signal pipe, acts on noted signals,
 * decodes terminal bytes and flushes a pending Esc once escDelayMs has passed. finish() restores
 * the terminal, leaves the last rows behind and prints the output kept aside meanwhile.
 */
#include "host/terminal_host.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/glyphs.hpp"

namespace qz::host {

// COLORTERM set wins; otherwise only the listed names or a name containing "8color" get 8 colours,
// and every other name, empty or absent included, gets 16.
ColourDepth colourDepthFor(const char* term, const char* colorterm) {
  if (colorterm && *colorterm) return ColourDepth::Sixteen;
  std::string_view t = term ? term : "";
  for (std::string_view eight :
       {"linux", "vt100", "vt102", "vt220", "ansi", "cons25", "sun", "dumb"})
    if (t == eight) return ColourDepth::Eight;
  if (t.find("8color") != std::string_view::npos) return ColourDepth::Eight;
  return ColourDepth::Sixteen;
}

TerminalHost::TerminalHost(const TerminalHostOptions& options) : options_(options) {
  std::string error;
  tty_ = TerminalDevice::open(error);
  if (!tty_) throw TerminalUnavailable(error);
  writer_ = FrameWriter(
      options.colours.value_or(colourDepthFor(std::getenv("TERM"), std::getenv("COLORTERM"))));
}

TerminalHost::~TerminalHost() {
  finish();
}

void TerminalHost::attach(platform::Machine& pc) {
  pc_ = &pc;
  // The snapshot and its generation are what screenWanted() compares against.
  initial_ = Frame::capture(pc.video);
  initialGeneration_ = pc.video.generation();
  feed_.attach(pc);
  updateSize();
}

// The two-tone beep starts with its 600 Hz tone out of silence; the chirps sweep through
// without a pause and stay silent.
void TerminalHost::sound(const platform::ToneEvent& e) {
  // Only a 600 Hz tone right after silence rings: 0 then 600 rings, 800 then 600 does not. Every
  // tone, silence included, updates lastTone_.
  if (e.hz == 600 && lastTone_ == 0) pendingBell_ = true;
  lastTone_ = e.hz;
}

// --- The screen ------------------------------------------------------------------------

bool TerminalHost::screenWanted() const {
  if (!pc_) return false;
  const auto& v = pc_->video;
  // An unchanged generation is the cheap no; otherwise the contents are compared, as a write may
  // leave them as they were.
  if (v.generation() == initialGeneration_) return false;
  Frame now = Frame::capture(v);
  return now.cells != initial_.cells || now.cursorCol != initial_.cursorCol ||
         now.cursorRow != initial_.cursorRow || now.cursorVisible != initial_.cursorVisible;
}

void TerminalHost::ensureScreen() {
  if (screenUp_ || finished_) return;
  tty_->enter();
  screenUp_ = true;
  // The screen was just cleared on entering, so the writer must not rely on what it drew before.
  writer_.invalidate();
  updateSize();
}

void TerminalHost::updateSize() {
  int cols = 80, rows = 25;
  // When the size is unknown the writer keeps its earlier size.
  if (tty_->size(cols, rows)) writer_.setTerminalSize(cols, rows);
}

bool TerminalHost::present(const platform::VideoMemory& video) {
  if (finished_) return false;
  if (!screenUp_) {
    if (!screenWanted()) return false;
    ensureScreen();
  }
  Frame frame = Frame::capture(video);
  std::string out = writer_.render(frame);
  if (pendingBell_) {
    out += '\a';
    pendingBell_ = false;
  }
  if (out.empty()) return false;
  tty_->write(out);
  // The whole-repaint figure comes from rendering the frame again through a new writer, a second
  // render on every frame.
  if (keepStats) {
    ++stats_.frames;
    stats_.bytes += out.size();
    FrameWriter whole(writer_.depth());
    stats_.repaintBytes += whole.render(frame).size();
  }
  return true;
}

// --- Input -----------------------------------------------------------------------------

void TerminalHost::waitEvents(int timeoutMs, Wait, InputSink& sink) {
  pollfd fds[2] = {{tty_->fd(), POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
  // A pending escape caps the wait so a lone Esc is released on time.
  if (decoder_.pending()) timeoutMs = std::min(timeoutMs, msToEscExpiry());
  // A negative timeout becomes 0: this call never blocks without a limit.
  int r = ::poll(fds, 2, std::max(timeoutMs, 0));
  // The pipe is drained before the signals are taken, so a signal arriving after this point wakes
  // the next poll.
  if (r > 0 && fds[1].revents) signals_.clearWake();
  handleSignals(sink);
  // A hang-up or error is read too, so readTerminal sees the end and raises SIGHUP.
  if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) readTerminal(sink);
  expireEscIfDue(sink);
}

void TerminalHost::addPollFds(std::vector<pollfd>& fds) {
  fds.push_back(pollfd{tty_->fd(), POLLIN, 0});
  fds.push_back(pollfd{signals_.wakeFd(), POLLIN, 0});
}

// -1 means no limit from this host.
int TerminalHost::eventWaitLimitMs() const {
  return decoder_.pending() ? msToEscExpiry() : -1;
}

void TerminalHost::handleSignals(InputSink& sink) {
  // Only a screen that was up is set up again; the writer repaints in full at the new size.
  if (signals_.takeContinued() && screenUp_) {
    tty_->reenter();
    writer_.invalidate();
    updateSize();
  }
  if (signals_.takeResize()) {
    writer_.invalidate();
    updateSize();
  }
  if (signals_.takeInterrupt()) sink.ctrlBreak();
}

void TerminalHost::hand(const std::vector<input::InputEvent>& events, InputSink& sink) {
  for (const auto& e : events) {
    if (e.type == input::InputEvent::KeyEvent)
      sink.key(e.key);
    else
      sink.mouse(e.mouse);
  }
}

void TerminalHost::readTerminal(InputSink& sink) {
  char buf[4096];
  ssize_t n = ::read(tty_->fd(), buf, sizeof buf);
  // End of file or a real error means the terminal is gone; EINTR and EAGAIN just return.
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    // The terminal hung up: end as a hang-up signal would.
    raise(SIGHUP);
    return;
  }
  if (n < 0) return;
  std::vector<input::InputEvent> events;
  decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), events);
  input::coalesceMotion(events);  // a burst of pointer motion moves the mouse cursor once
  // The Esc timer counts from the latest bytes read.
  lastInput_ = Clock::now();
  hand(events, sink);
}

int TerminalHost::msToEscExpiry() const {
  auto due = lastInput_ + std::chrono::milliseconds(options_.escDelayMs);
  auto d = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
  // One is added because the cast truncates: 24.6 ms left gives 24, then 25, so the poll wakes
  // after the deadline rather than just before it.
  return d <= 0 ? 0 : static_cast<int>(d) + 1;
}

void TerminalHost::expireEscIfDue(InputSink& sink) {
  if (!decoder_.pending() || msToEscExpiry() > 0) return;
  std::vector<input::InputEvent> events;
  decoder_.expire(events);
  hand(events, sink);
}

// --- Text ------------------------------------------------------------------------------

void TerminalHost::standardOutput(const std::string& text) {
  std::string utf8 = dosTextToUtf8(text);
  // Written straight out only while no screen is up or wanted.
  if (!screenUp_ && !screenWanted() && !finished_) {
    writeAllTo(1, utf8);
    return;
  }
  deferredStdout_ += utf8;  // shown below the screen's last rows when the program ends
}

// --- The end ---------------------------------------------------------------------------

void TerminalHost::finish() {
  // Runs once; the destructor calls it as well.
  if (finished_) return;
  finished_ = true;
  feed_.finish();
  if (screenUp_ && tty_->entered() && pc_) {
    Frame f = Frame::capture(pc_->video);
    // The epilogue is the rows above the cursor's row in their colours, written before the modes
    // change back.
    tty_->leave(FrameWriter::rowsForNormalScreen(f, f.cursorRow - 1, writer_.depth()));
  } else if (tty_->entered()) {
    tty_->leave();
  }
  screenUp_ = false;
  // After leaving, so the kept text follows the left rows on the normal screen.
  if (!deferredStdout_.empty()) writeAllTo(1, deferredStdout_);
  deferredStdout_.clear();
}

}  // namespace qz::host
