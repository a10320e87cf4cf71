#include "window/window_host.hpp"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include "host/child_launch.hpp"
#include "host/child_session.hpp"
#include "host/glyphs.hpp"
#include "render/png_file.hpp"
#include "window/key_map.hpp"

namespace qz::window {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);  // about 60 frames a second
constexpr int kIdleWaitMs = 55;                                 // one BIOS clock tick
constexpr std::uint32_t kBeepHz = 896;                          // the BIOS's full-buffer beep
constexpr std::uint64_t kBeepMs = 60;
constexpr int kPictureWidth = platform::VideoMemory::kCols * render::kCellWidth;

// Driver button bits: 0 left, 1 right, 2 centre.
std::uint16_t buttonBit(std::uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    case SDL_BUTTON_MIDDLE:
      return 4;
    default:
      return 0;
  }
}

// The child console's button numbers: 0 left, 1 centre, 2 right.
int consoleButton(std::uint8_t sdlButton) {
  return sdlButton == SDL_BUTTON_LEFT ? 0 : sdlButton == SDL_BUTTON_MIDDLE ? 1 : 2;
}

}  // namespace

render::RenderOptions phaseAt(std::uint64_t ms, bool brightBackgrounds) {
  render::RenderOptions o;
  const std::uint64_t frame = ms * kFramesPerSecond / 1000;
  o.blinkAttribute = !brightBackgrounds;
  o.blinkVisible = (frame / kBlinkToggleFrames) % 2 == 0;
  o.cursorVisible = (frame / kCursorToggleFrames) % 2 == 0;
  return o;
}

// While a child runs: the window's events go to the child's console, frames go on.
class WindowHost::ChildEvents final : public host::ChildSessionEvents {
 public:
  explicit ChildEvents(WindowHost& h) : host_(h) {}
  void started(host::ChildConsole& console) override {
    host_.console_ = &console;
    console.bell = [this] { host_.beep(); };
  }
  void addPollFds(std::vector<pollfd>&) override {}
  void wake(const pollfd*, std::size_t, host::ChildConsole&) override {
    host_.handlePendingEvents();
    host_.renderIfDue();
  }
  // SDL's events have no descriptor: look at them every 10 ms.
  int sleepLimitMs() override { return 10; }

 private:
  WindowHost& host_;
};

WindowHost::WindowHost(const WindowOptions& options)
    : options_(options),
      display_("QZ", kPictureWidth, 25 * render::kCellHeight, std::max(1, options.scale)) {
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
  audio_ = std::make_unique<WindowAudio>(0);
  onClose = [] { std::raise(SIGHUP); };
}

WindowHost::~WindowHost() {
  finish();
}

void WindowHost::attach(platform::Machine& pc) {
  pc_ = &pc;
  pc.speaker.listener = [this](const platform::ToneEvent& e) {
    if (audio_->ok()) audio_->timeline()->change(e.atMs, e.hz);
  };
}

void WindowHost::finish() {
  if (finished_) return;
  finished_ = true;
  if (pc_) pc_->speaker.listener = nullptr;
}

std::uint64_t WindowHost::elapsedMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
}

void WindowHost::startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) {
  year = year_;
  month = month_;
  day = day_;
}

// --- The picture -----------------------------------------------------------------------

render::Image WindowHost::picture() {
  return render::renderScreen(pc_->video, phaseAt(elapsedMs(), options_.brightBackgrounds));
}

void WindowHost::renderIfDue(bool force) {
  if (!pc_ || finished_) return;
  const auto now = Clock::now();
  if (!force && now < nextFrame_) return;
  const render::RenderOptions phase = phaseAt(elapsedMs(), options_.brightBackgrounds);
  if (!force && pc_->video.generation() == shownGeneration_ && phase == shownPhase_) return;
  shownGeneration_ = pc_->video.generation();
  shownPhase_ = phase;
  display_.show(render::renderScreen(pc_->video, phase));
  nextFrame_ = now + kFrameInterval;
}

// Milliseconds until the picture may change by itself (a blink) or a frame is due.
int WindowHost::msToNextChange() {
  const std::uint64_t now = elapsedMs();
  const std::uint64_t frame = now * kFramesPerSecond / 1000;
  const std::uint64_t nextToggle = (frame / kCursorToggleFrames + 1) * kCursorToggleFrames;
  const std::uint64_t toggleMs = (nextToggle * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
  int wait = static_cast<int>(toggleMs > now ? toggleMs - now : 0);
  if (pc_ && pc_->video.generation() != shownGeneration_) {
    const auto d =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame_ - Clock::now()).count();
    wait = std::min(wait, d <= 0 ? 0 : static_cast<int>(d) + 1);
  }
  return std::max(wait, 1);
}

void WindowHost::writeScreenshot() {
  if (!pc_) return;
  const std::string name = screenshotPrefix + std::to_string(++screenshots_) + ".png";
  std::string error;
  if (!render::writePng(picture(), name, &error)) {
    std::cerr << "QZ.EXE: screenshot " << name << ": " << error << "\n";
  }
}

void WindowHost::beep() {
  if (!audio_->ok() || !pc_ || pc_->speaker.current() != 0) return;
  const std::uint64_t now = elapsedMs();
  audio_->timeline()->change(now, kBeepHz);
  audio_->timeline()->change(now + kBeepMs, 0);
}

// --- Events ----------------------------------------------------------------------------

void WindowHost::handlePendingEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e, false);
  deliverQueued(false);
}

void WindowHost::service(int timeoutMs, bool waiting) {
  if (!queued_.empty()) {
    // Input already taken waits for its turn: a button change only while the program waits
    // or time passes, never in a mere poll, so a press is always seen before its release.
    deliverQueued(waiting);
    return;
  }
  SDL_Event e;
  if (!SDL_WaitEventTimeout(&e, std::max(timeoutMs, 0))) return;
  handle(e, waiting);
  while (SDL_PollEvent(&e)) handle(e, waiting);
  deliverQueued(waiting);
}

void WindowHost::handle(const SDL_Event& e, bool) {
  switch (e.type) {
    case SDL_QUIT:
      if (onClose) onClose();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE && onClose) {
        onClose();
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        renderIfDue(true);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handleKey(e.key);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      queueMouse(e);
      break;
    default:
      break;
  }
}

void WindowHost::handleKey(const SDL_KeyboardEvent& k) {
  if (!pc_) return;
  const SDL_Scancode scancode = k.keysym.scancode;
  const std::uint16_t mods = k.keysym.mod;
  // The shift flags follow every press and release, left and right Shift apart.
  pc_->keyboard.writeByte(0x17, shiftFlagsOf(mods));
  if (k.type != SDL_KEYDOWN) return;
  ++inputCount_;
  if ((mods & KMOD_ALT) && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    if (!k.repeat) display_.toggleFullscreen();
    return;
  }
  if (scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (!k.repeat) writeScreenshot();
    return;
  }
  if (isCtrlBreak(scancode, mods)) {
    if (console_) {
      console_->key(host::KeyPress{host::Key::Char, U'c', host::kCtrl});
    } else {
      pc_->ctrlBreak();
    }
    return;
  }
  const auto key = keyOf(scancode, mods);
  if (!key) return;
  if (console_) {
    console_->key(key->press);
    return;
  }
  if (key->word == 0) return;
  if (!pc_->keyboard.push(key->word)) beep();  // buffer full: the BIOS beeps
}

void WindowHost::queueMouse(const SDL_Event& e) {
  if (!pc_) return;
  MouseChange c;
  int x = 0, y = 0;
  if (e.type == SDL_MOUSEMOTION) {
    x = e.motion.x;
    y = e.motion.y;
  } else {
    x = e.button.x;
    y = e.button.y;
  }
  // Positions come in picture pixels; outside the picture they are held at its edge.
  c.col = std::clamp(x / render::kCellWidth, 0, platform::VideoMemory::kCols - 1);
  c.row = std::clamp(y / render::kCellHeight, 0, pc_->video.rows() - 1);
  c.report.col = c.col;
  c.report.row = c.row;
  if (e.type == SDL_MOUSEMOTION) {
    c.report.kind = host::MouseReport::Motion;
    c.report.button = -1;
  } else {
    const std::uint16_t bit = buttonBit(e.button.button);
    if (bit == 0) return;
    c.buttonChange = true;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    std::uint16_t after = queued_.empty() ? buttons_ : queued_.back().buttons;
    after =
        down ? static_cast<std::uint16_t>(after | bit) : static_cast<std::uint16_t>(after & ~bit);
    c.buttons = after;
    c.report.kind = down ? host::MouseReport::Press : host::MouseReport::Release;
    c.report.button = consoleButton(e.button.button);
  }
  if (!c.buttonChange) c.buttons = queued_.empty() ? buttons_ : queued_.back().buttons;
  queued_.push_back(c);
}

void WindowHost::deliverQueued(bool buttonChangeAllowed) {
  while (!queued_.empty()) {
    const MouseChange c = queued_.front();
    const bool buttonChange = c.buttonChange && !console_;
    if (buttonChange && !buttonChangeAllowed) return;
    queued_.pop_front();
    ++inputCount_;
    if (console_) {
      console_->mouse(c.report);
      continue;
    }
    if (!pc_->mouse.installed()) continue;
    if (c.col != mouseCol_ || c.row != mouseRow_) {
      mouseCol_ = c.col;
      mouseRow_ = c.row;
      // The driver counts 8 of its pixels to a text cell in both directions.
      pc_->mouse.hostMove(c.col * 8, c.row * 8);
    }
    if (c.buttonChange) {
      buttons_ = c.buttons;
      pc_->mouse.hostButtons(buttons_);
      return;
    }
  }
}

// --- The program's waits ---------------------------------------------------------------

void WindowHost::idle() {
  renderIfDue();
  const auto before = inputCount_;
  service(std::min(kIdleWaitMs, msToNextChange()), true);
  if (inputCount_ == before) renderIfDue();
}

void WindowHost::delay(std::uint32_t ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  service(0, true);
  for (;;) {
    renderIfDue();
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    service(std::min(static_cast<int>((left + 999) / 1000), msToNextChange()), true);
  }
}

void WindowHost::poll() {
  service(0, false);
  renderIfDue();
}

void WindowHost::writeStdout(const std::string& text) {
  std::cout << host::dosTextToUtf8(text) << std::flush;
}

// --- Children --------------------------------------------------------------------------

platform::ChildResult WindowHost::runChild(const platform::ChildRequest& request) {
  if (!pc_) return platform::ChildResult{8, 0};
  renderIfDue(true);
  std::filesystem::path workDir;
  if (auto dir = pc_->dos.hostPathOf(request.dosCurrentDir)) {
    std::error_code ec;
    if (std::filesystem::is_directory(*dir, ec)) workDir = *dir;
  }
  host::ChildLaunch launch = host::makeChildLaunch(request, workDir, pc_->config.file);
  launch.rows = pc_->video.rows();
  launch.cols = platform::VideoMemory::kCols;
  ChildEvents events(*this);
  struct EndOfChild {
    WindowHost& h;
    ~EndOfChild() { h.console_ = nullptr; }
  } end{*this};
  const platform::ChildResult result = host::runChildSession(launch, pc_->video, &events);
  renderIfDue(true);
  return result;
}

}  // namespace qz::window
