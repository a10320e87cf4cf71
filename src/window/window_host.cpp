#include "window/window_host.hpp"

#include <algorithm>
#include <csignal>
#include <iostream>

#include "host/glyphs.hpp"
#include "input/bios_keys.hpp"
#include "render/png_file.hpp"
#include "window/key_map.hpp"

namespace qz::window {
namespace {

constexpr std::uint32_t kBeepHz = 896;  // the BIOS's beep
constexpr std::uint64_t kBeepMs = 60;
constexpr int kPictureWidth = platform::VideoMemory::kCols * render::kCellWidth;

// The child console's and the feed's button numbers: 0 left, 1 centre, 2 right.
int reportButton(std::uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_MIDDLE:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    default:
      return -1;
  }
}

// Whether the picture changes with the blinking phase: a blinking attribute or the cursor.
bool screenBlinks(const platform::VideoMemory& video, bool brightBackgrounds) {
  if (video.cursorVisible()) return true;
  if (brightBackgrounds) return false;
  for (int row = 1; row <= video.rows(); ++row) {
    for (int col = 1; col <= platform::VideoMemory::kCols; ++col) {
      if (video.attrAt(col, row) & 0x80) return true;
    }
  }
  return false;
}

// The cell of a position in picture pixels; beyond is past the screen's last cell, which
// left or above the picture stands for as well (the feed ignores such positions).
int cellOf(int pixel, int size, int beyond) {
  return pixel < 0 ? beyond : std::min(pixel / size, beyond);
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

WindowHost::WindowHost(const WindowOptions& options)
    : options_(options),
      display_("QZ", kPictureWidth, 25 * render::kCellHeight, std::max(1, options.scale)),
      audio_(std::make_unique<WindowAudio>(clock_.elapsedMs())),
      feed_(*this, clock_) {
  onClose = [] { std::raise(SIGHUP); };
}

WindowHost::~WindowHost() {
  finish();
}

void WindowHost::attach(platform::Machine& pc) {
  pc_ = &pc;
  feed_.attach(pc);
}

void WindowHost::finish() {
  if (finished_) return;
  finished_ = true;
  feed_.finish();
}

// --- Showing ---------------------------------------------------------------------------

render::Image WindowHost::picture() {
  return render::renderScreen(pc_->video, phaseAt(clock_.elapsedMs(), options_.brightBackgrounds));
}

bool WindowHost::present(const platform::VideoMemory& video) {
  shownPhase_ = phaseAt(clock_.elapsedMs(), options_.brightBackgrounds);
  shownBlinks_ = screenBlinks(video, options_.brightBackgrounds);
  display_.show(render::renderScreen(video, shownPhase_));
  return true;
}

bool WindowHost::presentPending() const {
  return shownBlinks_ && phaseAt(clock_.elapsedMs(), options_.brightBackgrounds) != shownPhase_;
}

// Milliseconds until the next cursor phase (the blinking attribute's phases change with it).
int WindowHost::msToPhaseChange() const {
  const std::uint64_t now = clock_.elapsedMs();
  const std::uint64_t frame = now * kFramesPerSecond / 1000;
  const std::uint64_t next = (frame / kCursorToggleFrames + 1) * kCursorToggleFrames;
  const std::uint64_t at = (next * 1000 + kFramesPerSecond - 1) / kFramesPerSecond;
  return static_cast<int>(at > now ? at - now : 1);
}

void WindowHost::writeScreenshot() {
  if (!pc_) return;
  const std::string name = screenshotPrefix + std::to_string(++screenshots_) + ".png";
  std::string error;
  if (!render::writePng(picture(), name, &error)) {
    std::cerr << "QZ.EXE: screenshot " << name << ": " << error << "\n";
  }
}

// --- Sound -----------------------------------------------------------------------------

void WindowHost::sound(const platform::ToneEvent& tone) {
  if (audio_->ok()) audio_->timeline()->change(tone.atMs, tone.hz);
}

void WindowHost::beep() {
  // A beep while the program sounds the speaker itself would cut its tone short.
  if (!audio_->ok() || !pc_ || pc_->speaker.current() != 0) return;
  const std::uint64_t now = clock_.elapsedMs();
  audio_->timeline()->change(now, kBeepHz);
  audio_->timeline()->change(now + kBeepMs, 0);
}

// --- Events ----------------------------------------------------------------------------

void WindowHost::pollEvents(host::InputSink& sink) {
  SDL_Event e;
  while (sdl().PollEvent(&e)) handle(e, sink);
}

void WindowHost::waitEvents(int timeoutMs, host::Wait, host::InputSink& sink) {
  // Returns early when the blinking phase changes, so the feed shows it.
  const int wait = shownBlinks_ ? std::min(timeoutMs, msToPhaseChange()) : timeoutMs;
  SDL_Event e;
  if (!sdl().WaitEventTimeout(&e, std::max(wait, 0))) return;
  handle(e, sink);
  pollEvents(sink);
}

void WindowHost::handle(const SDL_Event& e, host::InputSink& sink) {
  switch (e.type) {
    case SDL_QUIT:
      if (onClose) onClose();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        feed_.presentNow();
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handleKey(e.key, sink);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      handleMouse(e, sink);
      break;
    default:
      break;
  }
}

void WindowHost::handleKey(const SDL_KeyboardEvent& k, host::InputSink& sink) {
  if (!pc_) return;
  const SDL_Scancode scancode = k.keysym.scancode;
  const std::uint16_t mods = k.keysym.mod;
  // The shift flags follow every press and release, left and right Shift apart.
  pc_->keyboard.writeByte(0x17, shiftFlagsOf(mods));
  if (k.type != SDL_KEYDOWN) return;
  if ((mods & KMOD_ALT) && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    if (!k.repeat) display_.toggleFullscreen();
    return;
  }
  if (scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (!k.repeat) writeScreenshot();
    return;
  }
  if (isCtrlBreak(scancode, mods)) {
    sink.ctrlBreak();
    return;
  }
  const auto key = keyOf(scancode, mods);
  if (!key) return;
  // The feed makes the same word of the key press, and hands the press to a child; a word
  // the press cannot say (the keypad's digits with their own scan codes) goes as it is.
  if (feed_.inChild() || input::biosKeyWord(key->press) == key->word) {
    sink.key(key->press);
  } else {
    sink.keyWord(key->word);
  }
}

void WindowHost::handleMouse(const SDL_Event& e, host::InputSink& sink) {
  input::MouseReport r;
  int x = 0, y = 0;
  if (e.type == SDL_MOUSEMOTION) {
    x = e.motion.x;
    y = e.motion.y;
    r.kind = input::MouseReport::Motion;
    const Uint32 held = e.motion.state;
    r.button = held & SDL_BUTTON_LMASK   ? 0
               : held & SDL_BUTTON_MMASK ? 1
               : held & SDL_BUTTON_RMASK ? 2
                                         : -1;
  } else {
    x = e.button.x;
    y = e.button.y;
    r.kind =
        e.type == SDL_MOUSEBUTTONDOWN ? input::MouseReport::Press : input::MouseReport::Release;
    r.button = reportButton(e.button.button);
    if (r.button < 0) return;
  }
  // SDL gives positions in picture pixels (it takes the scaling and the bars off).
  r.col = cellOf(x, render::kCellWidth, platform::VideoMemory::kCols);
  r.row = cellOf(y, render::kCellHeight, platform::VideoMemory::kMaxRows);
  sink.mouse(r);
}

void WindowHost::standardOutput(const std::string& text) {
  std::cout << host::dosTextToUtf8(text) << std::flush;
}

}  // namespace qz::window
