#include "host/terminal_host.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <thread>

#include "host/bios_keys.hpp"
#include "host/child_console.hpp"
#include "host/child_launch.hpp"
#include "host/child_session.hpp"
#include "host/glyphs.hpp"

namespace qz::host {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);  // about 60 frames a second
constexpr int kIdleWaitMs = 55;                                 // one BIOS clock tick

void writeAllTo(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

void sleepMs(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

ColourDepth colourDepthFor(const char* term, const char* colorterm) {
  if (colorterm && *colorterm) return ColourDepth::Sixteen;
  std::string_view t = term ? term : "";
  for (std::string_view eight :
       {"linux", "vt100", "vt102", "vt220", "ansi", "cons25", "sun", "dumb"})
    if (t == eight) return ColourDepth::Eight;
  if (t.find("8color") != std::string_view::npos) return ColourDepth::Eight;
  return ColourDepth::Sixteen;
}

// While a child runs: the terminal's input goes to the child, signals and frames go on.
class TerminalHost::ChildEvents final : public ChildSessionEvents {
 public:
  explicit ChildEvents(TerminalHost& host) : host_(host) {}
  void started(ChildConsole& console) override {
    host_.console_ = &console;
    console.bell = [this] { host_.pendingBell_ = true; };
  }
  void addPollFds(std::vector<pollfd>& fds) override {
    fds.push_back(pollfd{host_.tty_->fd(), POLLIN, 0});
    fds.push_back(pollfd{host_.signals_.wakeFd(), POLLIN, 0});
  }
  void wake(const pollfd* fds, std::size_t count, ChildConsole&) override {
    if (count >= 2 && fds[1].revents) host_.signals_.clearWake();
    host_.handleSignals();
    if (count >= 1 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) host_.readTerminal(true);
    host_.expireEscIfDue();
    host_.renderIfDue();
  }
  int sleepLimitMs() override {
    int limit = -1;
    if (host_.frameMaybeDirty()) limit = std::max(1, host_.msToNextFrame());
    if (host_.parser_.pending()) {
      int esc = host_.msToEscExpiry();
      limit = limit < 0 ? esc : std::min(limit, esc);
    }
    return limit;
  }

 private:
  TerminalHost& host_;
};

TerminalHost::TerminalHost(const TerminalHostOptions& options) : options_(options) {
  std::string error;
  tty_ = TerminalDevice::open(error);
  if (!tty_) throw TerminalUnavailable(error);
  writer_ = FrameWriter(
      options.colours.value_or(colourDepthFor(std::getenv("TERM"), std::getenv("COLORTERM"))));
  start_ = Clock::now();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  startTimeOfDayMs_ = static_cast<std::uint32_t>(
      ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ts.tv_nsec / 1'000'000);
  year_ = static_cast<std::uint16_t>(local.tm_year + 1900);
  month_ = static_cast<std::uint8_t>(local.tm_mon + 1);
  day_ = static_cast<std::uint8_t>(local.tm_mday);
}

TerminalHost::~TerminalHost() {
  finish();
}

void TerminalHost::attach(platform::Machine& pc) {
  pc_ = &pc;
  initial_ = Frame::capture(pc.video);
  initialGeneration_ = pc.video.generation();
  last_ = initial_;
  // The two-tone beep starts with its 600 Hz tone out of silence; the chirps sweep
  // through without a pause and stay silent.
  pc.speaker.listener = [this](const platform::ToneEvent& e) {
    if (e.hz == 600 && lastTone_ == 0) pendingBell_ = true;
    lastTone_ = e.hz;
  };
  updateSize();
}

void TerminalHost::startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) {
  year = year_;
  month = month_;
  day = day_;
}

std::uint64_t TerminalHost::elapsedMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
}

// --- The screen ------------------------------------------------------------------------

bool TerminalHost::screenWanted() const {
  if (!pc_) return false;
  const auto& v = pc_->video;
  if (v.generation() == initialGeneration_) return false;
  Frame now = Frame::capture(v);
  return now.cells != initial_.cells || now.cursorCol != initial_.cursorCol ||
         now.cursorRow != initial_.cursorRow || now.cursorVisible != initial_.cursorVisible;
}

void TerminalHost::ensureScreen() {
  if (screenUp_ || finished_) return;
  tty_->enter();
  screenUp_ = true;
  writer_.invalidate();
  updateSize();
  nextFrame_ = Clock::now();
}

void TerminalHost::updateSize() {
  int cols = 80, rows = 25;
  if (tty_->size(cols, rows)) writer_.setTerminalSize(cols, rows);
}

bool TerminalHost::frameMaybeDirty() const {
  if (!pc_) return false;
  const auto& v = pc_->video;
  return pendingBell_ || v.generation() != renderedGeneration_ || v.cursorCol != last_.cursorCol ||
         v.cursorRow != last_.cursorRow || v.cursorVisible() != last_.cursorVisible ||
         v.customGlyphsLoaded != last_.customGlyphs;
}

int TerminalHost::msToNextFrame() const {
  auto d = std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame_ - Clock::now()).count();
  return d <= 0 ? 0 : static_cast<int>(d) + 1;
}

void TerminalHost::renderIfDue() {
  if (!pc_ || finished_) return;
  if (!screenUp_) {
    if (!screenWanted()) return;
    ensureScreen();
  }
  auto now = Clock::now();
  if (now < nextFrame_) return;
  renderedGeneration_ = pc_->video.generation();
  last_ = Frame::capture(pc_->video);
  std::string out = writer_.render(last_);
  if (pendingBell_) {
    out += '\a';
    pendingBell_ = false;
  }
  if (out.empty()) return;
  tty_->write(out);
  nextFrame_ = now + kFrameInterval;
  if (keepStats) {
    ++stats_.frames;
    stats_.bytes += out.size();
    FrameWriter whole(writer_.depth());
    stats_.repaintBytes += whole.render(last_).size();
  }
}

// --- Input -----------------------------------------------------------------------------

void TerminalHost::service(int timeoutMs, bool waiting) {
  if (!queued_.empty()) {
    // Input already read waits for its turn: a button change only while the program waits
    // or time passes, never in a mere poll, so a press is always seen before its release.
    deliverQueued(waiting);
    handleSignals();
    return;
  }
  pollfd fds[2] = {{tty_->fd(), POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
  if (parser_.pending()) timeoutMs = std::min(timeoutMs, msToEscExpiry());
  int r = ::poll(fds, 2, std::max(timeoutMs, 0));
  if (r > 0 && fds[1].revents) signals_.clearWake();
  handleSignals();
  if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) readTerminal(waiting);
  expireEscIfDue();
}

void TerminalHost::handleSignals() {
  if (signals_.takeContinued() && screenUp_) {
    tty_->reenter();
    writer_.invalidate();
    updateSize();
  }
  if (signals_.takeResize()) {
    writer_.invalidate();
    updateSize();
  }
  // Ctrl-Break: the machine's handler runs as an interrupt would, between two steps of
  // the program.
  if (signals_.takeInterrupt() && pc_) pc_->ctrlBreak();
}

void TerminalHost::readTerminal(bool waiting) {
  char buf[4096];
  ssize_t n = ::read(tty_->fd(), buf, sizeof buf);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    // The terminal hung up: end as a hang-up signal would.
    raise(SIGHUP);
    return;
  }
  if (n < 0) return;
  std::vector<InputEvent> events;
  parser_.feed(std::string_view(buf, static_cast<std::size_t>(n)), events);
  coalesceMotion(events);  // a burst of pointer motion moves the mouse cursor once
  lastInput_ = Clock::now();
  queued_.insert(queued_.end(), events.begin(), events.end());
  deliverQueued(waiting);
}

void TerminalHost::deliverQueued(bool buttonChangeAllowed) {
  while (!queued_.empty()) {
    const InputEvent& e = queued_.front();
    const bool buttonChange =
        !inChild_ && e.type == InputEvent::MouseEvent &&
        (e.mouse.kind == MouseReport::Press || e.mouse.kind == MouseReport::Release);
    if (buttonChange && !buttonChangeAllowed) return;
    const InputEvent event = e;
    queued_.pop_front();
    deliver(event);
    if (buttonChange) return;
  }
}

int TerminalHost::msToEscExpiry() const {
  auto due = lastInput_ + std::chrono::milliseconds(options_.escDelayMs);
  auto d = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
  return d <= 0 ? 0 : static_cast<int>(d) + 1;
}

void TerminalHost::expireEscIfDue() {
  if (!parser_.pending() || msToEscExpiry() > 0) return;
  std::vector<InputEvent> events;
  parser_.expire(events);
  for (const auto& e : events) deliver(e);
}

void TerminalHost::deliver(const InputEvent& event) {
  ++inputCount_;
  if (inChild_) {
    if (!console_) return;
    if (event.type == InputEvent::KeyEvent)
      console_->key(event.key);
    else
      console_->mouse(event.mouse);
    return;
  }
  if (!pc_) return;
  if (event.type == InputEvent::MouseEvent) {
    deliverMouse(event.mouse);
    return;
  }
  std::uint16_t word = biosKeyWord(event.key);
  if (word == 0) return;
  if (!pc_->keyboard.push(word)) pendingBell_ = true;  // buffer full: the BIOS beeps
}

void TerminalHost::deliverMouse(const MouseReport& m) {
  if (!pc_->mouse.installed() || m.kind == MouseReport::Wheel) return;
  int px = std::clamp(m.col, 0, platform::VideoMemory::kCols - 1) * 8;
  int py = std::clamp(m.row, 0, pc_->video.rows() - 1) * 8;
  if (px != mouseX_ || py != mouseY_) {
    mouseX_ = px;
    mouseY_ = py;
    pc_->mouse.hostMove(px, py);
  }
  // Driver button bits: 0 left, 1 right, 2 centre.
  auto bit = [](int button) -> std::uint16_t { return button == 0 ? 1 : button == 2 ? 2 : 4; };
  if (m.kind == MouseReport::Press && m.button >= 0) {
    mouseButtons_ |= bit(m.button);
    pc_->mouse.hostButtons(mouseButtons_);
  } else if (m.kind == MouseReport::Release) {
    mouseButtons_ = m.button < 0 ? 0 : static_cast<std::uint16_t>(mouseButtons_ & ~bit(m.button));
    pc_->mouse.hostButtons(mouseButtons_);
  }
}

// --- The program's waits ---------------------------------------------------------------

void TerminalHost::idle() {
  if (inChild_) {
    sleepMs(10);
    return;
  }
  ensureScreen();
  auto before = inputCount_;
  if (frameMaybeDirty()) {
    int wait = msToNextFrame();
    if (wait > 0) service(wait);
    renderIfDue();
  }
  if (inputCount_ != before) return;
  service(kIdleWaitMs);
  renderIfDue();
}

void TerminalHost::delay(std::uint32_t ms) {
  if (inChild_) {
    sleepMs(ms);
    return;
  }
  ensureScreen();
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  service(0);
  for (;;) {
    renderIfDue();
    auto now = Clock::now();
    if (now >= deadline) break;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    int wait = static_cast<int>((left + 999) / 1000);
    if (frameMaybeDirty()) wait = std::min(wait, std::max(1, msToNextFrame()));
    service(wait);
  }
}

void TerminalHost::poll() {
  if (inChild_) return;
  service(0, false);
  renderIfDue();
}

void TerminalHost::writeStdout(const std::string& text) {
  std::string utf8 = dosTextToUtf8(text);
  if (!screenUp_ && !screenWanted() && !finished_) {
    writeAllTo(1, utf8);
    return;
  }
  deferredStdout_ += utf8;  // shown below the screen's last rows when the program ends
}

// --- Children --------------------------------------------------------------------------

platform::ChildResult TerminalHost::runChild(const platform::ChildRequest& request) {
  if (!pc_) return platform::ChildResult{8, 0};
  ensureScreen();
  nextFrame_ = Clock::now();
  renderIfDue();

  std::filesystem::path workDir;
  if (auto dir = pc_->dos.hostPathOf(request.dosCurrentDir)) {
    std::error_code ec;
    if (std::filesystem::is_directory(*dir, ec)) workDir = *dir;
  }
  ChildLaunch launch = makeChildLaunch(request, workDir, pc_->config.file);
  launch.rows = pc_->video.rows();
  launch.cols = platform::VideoMemory::kCols;

  struct ChildMode {
    TerminalHost& h;
    explicit ChildMode(TerminalHost& host) : h(host) { h.inChild_ = true; }
    ~ChildMode() {
      h.inChild_ = false;
      h.console_ = nullptr;
    }
  } mode(*this);
  ChildEvents events(*this);
  platform::ChildResult result = runChildSession(launch, pc_->video, &events);
  nextFrame_ = Clock::now();
  renderIfDue();
  return result;
}

// --- The end ---------------------------------------------------------------------------

void TerminalHost::finish() {
  if (finished_) return;
  finished_ = true;
  if (pc_) pc_->speaker.listener = nullptr;
  if (screenUp_ && tty_->entered() && pc_) {
    Frame f = Frame::capture(pc_->video);
    tty_->leave(FrameWriter::rowsForNormalScreen(f, f.cursorRow - 1, writer_.depth()));
  } else if (tty_->entered()) {
    tty_->leave();
  }
  screenUp_ = false;
  if (!deferredStdout_.empty()) writeAllTo(1, deferredStdout_);
  deferredStdout_.clear();
}

}  // namespace qz::host
