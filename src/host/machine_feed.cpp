/*
 * Carries the user's input, the program's waits, frames and child programs between the front end
 * and the virtual PC. The InputSink methods only queue events; service, called from the program's
 * waits (idle, delay, poll), hands them over with at most one button change per wait. While a
 * child runs, ChildEvents::wake drains the same queue to the child console without that limit.
 * renderIfDue shows a frame once nextFrameMs_ has passed, and frameMaybeDirty compares video
 * memory with shown_ to decide how long a wait may sleep. runChild sets inChild_ for the child
 * session's length, which switches delivery, waits and ctrlBreak to the child's rules.
 */
#include "host/machine_feed.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "host/child_console.hpp"
#include "host/child_launch.hpp"
#include "host/child_session.hpp"
#include "input/bios_keys.hpp"

namespace qz::host {
namespace {

constexpr int kIdleWaitMs = 55;  // one BIOS clock tick
constexpr int kCellPixels = 8;   // the mouse driver's pixels to a text cell, both ways

void sleepMs(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Driver button bits (0 left, 1 right, 2 centre) of a report's button (0 left, 1 centre,
// 2 right).
std::uint16_t driverBit(int button) {
  // Report button 0 gives bit 1 and 2 gives bit 2; centre (1), and any other value, gives bit 4.
  return button == 0 ? 1 : button == 2 ? 2 : 4;
}

}  // namespace

// While a child runs: its console gets the input, the front end's events and frames go on.
class MachineFeed::ChildEvents final : public ChildSessionEvents {
 public:
  explicit ChildEvents(MachineFeed& feed) : feed_(feed) {}
  void started(ChildConsole& console) override {
    feed_.console_ = &console;
    console.bell = [this] { feed_.front_.beep(); };
  }
  void addPollFds(std::vector<pollfd>& fds) override { feed_.front_.addPollFds(fds); }
  void wake(const pollfd*, std::size_t, ChildConsole&) override {
    feed_.front_.pollEvents(feed_);
    // inChild_ makes buttonChange false here, so every queued event goes to the child at once.
    feed_.deliverQueued(true);
    feed_.renderIfDue();
  }
  int sleepLimitMs() override {
    int limit = -1;
    // A due frame still sleeps at least 1 ms rather than 0.
    if (feed_.frameMaybeDirty()) limit = std::max(1, feed_.msToNextFrame());
    int events = feed_.front_.eventWaitLimitMs();
    // -1 means no limit; otherwise the smaller limit wins: a frame due now (1) and events at 20
    // give 1.
    if (events >= 0) limit = limit < 0 ? events : std::min(limit, events);
    return limit;
  }

 private:
  MachineFeed& feed_;
};

MachineFeed::MachineFeed(FrontEnd& front, const MachineClock& clock)
    : front_(front), clock_(clock) {}

MachineFeed::~MachineFeed() = default;

void MachineFeed::attach(platform::Machine& pc) {
  pc_ = &pc;
  pc.speaker.listener = [this](const platform::ToneEvent& e) {
    // After finish the speaker stays silent even if the listener fires.
    if (!finished_) front_.sound(e);
  };
}

void MachineFeed::finish() {
  if (finished_) return;
  finished_ = true;
  if (pc_) pc_->speaker.listener = nullptr;
}

// --- Input in --------------------------------------------------------------------------

void MachineFeed::key(const input::KeyPress& key) {
  Event e;
  e.type = Event::Key;
  e.key = key;
  enqueue(e);
}

void MachineFeed::keyWord(std::uint16_t word) {
  Event e;
  e.type = Event::Word;
  e.word = word;
  enqueue(e);
}

void MachineFeed::mouse(const input::MouseReport& report) {
  Event e;
  e.type = Event::Cells;
  e.report = report;
  enqueue(e);
}

void MachineFeed::mouseMove(int x, int y) {
  Event e;
  e.type = Event::Move;
  e.x = x;
  e.y = y;
  enqueue(e);
}

void MachineFeed::mouseButtons(std::uint16_t held) {
  Event e;
  e.type = Event::Buttons;
  // Only the three button bits are kept.
  e.word = static_cast<std::uint16_t>(held & 7);
  enqueue(e);
}

void MachineFeed::ctrlBreak() {
  // Ignored before attach and while a child runs.
  if (pc_ && !inChild_) pc_->ctrlBreak();
}

void MachineFeed::enqueue(const Event& e) {
  queued_.push_back(e);
}

// --- Input handed over -------------------------------------------------------------------

bool MachineFeed::buttonChange(const Event& e) const {
  if (e.type == Event::Buttons) return true;
  if (e.type != Event::Cells) return false;
  return e.report.kind == input::MouseReport::Press || e.report.kind == input::MouseReport::Release;
}

void MachineFeed::deliverQueued(bool waiting) {
  // Only a real wait opens a new window for a button change; a poll passes false and leaves the
  // window shut.
  if (waiting) changeSinceWait_ = false;
  while (!queued_.empty()) {
    const bool change = !inChild_ && buttonChange(queued_.front());
    // The change stays queued for the next wait. Example: press, move, release queued; the first
    // wait hands over only the press, and the next hands over the move and the release.
    if (change && changeSinceWait_) return;
    const Event e = queued_.front();
    queued_.pop_front();
    deliver(e);
    if (change) {
      changeSinceWait_ = true;
      return;
    }
  }
}

void MachineFeed::deliver(const Event& e) {
  // Counts every event handed over, even one that is then dropped; idle uses it to tell whether
  // input came.
  ++delivered_;
  if (inChild_) {
    if (console_) deliverToChild(e);
  } else if (pc_) {
    deliverToMachine(e);
  }
}

bool MachineFeed::insideScreen(int col, int row) const {
  return col >= 0 && row >= 0 && col < platform::VideoMemory::kCols && row < pc_->video.rows();
}

void MachineFeed::deliverToMachine(const Event& e) {
  auto& mouse = pc_->mouse;
  switch (e.type) {
    case Event::Key:
    case Event::Word: {
      std::uint16_t word = e.type == Event::Key ? input::biosKeyWord(e.key) : e.word;
      // A word of 0 means the key has no BIOS word: nothing is pushed.
      if (word == 0) return;
      if (!pc_->keyboard.push(word)) front_.beep();  // buffer full: the BIOS beeps
      return;
    }
    case Event::Cells: {
      const auto& m = e.report;
      if (!mouse.installed() || m.kind == input::MouseReport::Wheel) return;
      std::uint16_t held = mouse.buttons();
      // A release with no button (negative) lets go of all buttons; otherwise only that button's
      // bit is cleared.
      if (m.kind == input::MouseReport::Release)
        held = m.button < 0 ? 0 : static_cast<std::uint16_t>(held & ~driverBit(m.button));
      // Outside the screen only a release counts: the pointer stays where it was.
      if (!insideScreen(m.col, m.row)) {
        if (held != mouse.buttons()) mouse.hostButtons(held);
        return;
      }
      // Cell to pixels: column 10, row 3 becomes (80, 24). The move goes before the button change,
      // so a press or release happens at the new position.
      mouse.hostMove(m.col * kCellPixels, m.row * kCellPixels);
      if (m.kind == input::MouseReport::Press && m.button >= 0) held |= driverBit(m.button);
      if (held != mouse.buttons()) mouse.hostButtons(held);
      return;
    }
    case Event::Move:
      // Negatives are dropped before dividing, since -5 / 8 truncates to cell 0 and would pass as
      // inside.
      if (e.x < 0 || e.y < 0) return;
      if (insideScreen(e.x / kCellPixels, e.y / kCellPixels)) mouse.hostMove(e.x, e.y);
      return;
    case Event::Buttons:
      mouse.hostButtons(e.word);
      return;
  }
}

void MachineFeed::childMouse(input::MouseReport::Kind kind, int button) {
  console_->mouse(input::MouseReport{kind, button, childCol_, childRow_});
}

void MachineFeed::deliverToChild(const Event& e) {
  switch (e.type) {
    case Event::Key:
      console_->key(e.key);
      return;
    case Event::Word:
      return;  // a child's terminal takes keys, not BIOS words
    case Event::Cells: {
      const auto& m = e.report;
      // The child gets the report unchanged, and its cell is remembered for later moves and
      // releases.
      if (insideScreen(m.col, m.row)) {
        childCol_ = m.col;
        childRow_ = m.row;
        console_->mouse(m);
      } else if (m.kind == input::MouseReport::Release) {
        childMouse(m.kind, m.button);  // released where the child last saw the pointer
      }
      return;
    }
    case Event::Move: {
      if (e.x < 0 || e.y < 0) return;
      int col = e.x / kCellPixels, row = e.y / kCellPixels;
      // The child hears cells only: motion within the cell it last heard is dropped.
      if (!insideScreen(col, row) || (col == childCol_ && row == childRow_)) return;
      childCol_ = col;
      childRow_ = row;
      // One held button is reported, left first, then centre, then right; -1 when none is held.
      int held = childButtons_ & 1 ? 0 : childButtons_ & 4 ? 1 : childButtons_ & 2 ? 2 : -1;
      childMouse(input::MouseReport::Motion, held);
      return;
    }
    case Event::Buttons: {
      // One report per changed bit, in the order left, centre, right: going from left held (1) to
      // right held (2) gives a left release, then a right press.
      for (int button : {0, 1, 2}) {
        std::uint16_t bit = driverBit(button);
        if ((e.word & bit) == (childButtons_ & bit)) continue;
        childMouse(e.word & bit ? input::MouseReport::Press : input::MouseReport::Release, button);
      }
      childButtons_ = e.word;
      return;
    }
  }
}

void MachineFeed::service(int timeoutMs, Wait why, bool waiting) {
  if (!queued_.empty()) {
    // Input already read waits for its turn: one button change between two waits of the
    // program, so a press is always seen before its release.
    deliverQueued(waiting);
    front_.pollEvents(*this);
    return;
  }
  // A negative timeout becomes a wait of 0.
  front_.waitEvents(std::max(timeoutMs, 0), why, *this);
  deliverQueued(waiting);
}

// --- Frames ------------------------------------------------------------------------------

bool MachineFeed::frameMaybeDirty() const {
  if (!pc_) return false;
  const auto& v = pc_->video;
  return front_.presentPending() || v.generation() != shown_.generation ||
         v.cursorCol != shown_.cursorCol || v.cursorRow != shown_.cursorRow ||
         v.cursorVisible() != shown_.cursorVisible || v.customGlyphsLoaded != shown_.customGlyphs;
}

int MachineFeed::msToNextFrame() const {
  std::uint64_t now = clock_.elapsedMs();
  // The added 1 puts the end of the wait past the due time: due at 100 and now 95 gives 6, so
  // renderIfDue's check will pass.
  return nextFrameMs_ <= now ? 0 : static_cast<int>(nextFrameMs_ - now) + 1;
}

void MachineFeed::renderIfDue() {
  if (!pc_ || finished_) return;
  std::uint64_t now = clock_.elapsedMs();
  if (now < nextFrameMs_) return;
  const auto& v = pc_->video;
  shown_ = Shown{v.generation(), v.cursorCol, v.cursorRow, v.cursorVisible(), v.customGlyphsLoaded};
  // The next frame is scheduled only when present succeeds; otherwise the frame is retried at the
  // next call.
  if (front_.present(v)) nextFrameMs_ = now + static_cast<std::uint64_t>(front_.frameIntervalMs());
}

void MachineFeed::presentNow() {
  // Zero makes a frame due at once.
  nextFrameMs_ = 0;
  renderIfDue();
}

// --- The program's waits -----------------------------------------------------------------

void MachineFeed::idle() {
  if (inChild_) {
    sleepMs(10);
    return;
  }
  front_.programWaits();
  auto before = delivered_;
  if (frameMaybeDirty()) {
    int wait = msToNextFrame();
    if (wait > 0) service(wait, Wait::ForInput);
    renderIfDue();
  }
  // Input handed over while waiting for the frame lets the program react now, instead of waiting a
  // further tick.
  if (delivered_ != before) return;
  service(kIdleWaitMs, Wait::ForInput);
  renderIfDue();
}

void MachineFeed::delay(std::uint32_t ms) {
  if (inChild_) {
    sleepMs(ms);
    return;
  }
  front_.programWaits();
  const std::uint64_t deadline = clock_.elapsedMs() + ms;
  // Queued input is handed over first, even for a delay of 0.
  service(0, Wait::ForTime);
  for (;;) {
    renderIfDue();
    std::uint64_t now = clock_.elapsedMs();
    if (now >= deadline) break;
    // The wait is clamped to 2^30 so it fits in an int, and is cut short when a frame will fall
    // due first.
    int wait = static_cast<int>(std::min<std::uint64_t>(deadline - now, 1u << 30));
    if (frameMaybeDirty()) wait = std::min(wait, std::max(1, msToNextFrame()));
    service(wait, Wait::ForTime);
  }
}

void MachineFeed::poll() {
  if (inChild_) return;
  // A poll passes waiting false, so it never lets a second button change through.
  service(0, Wait::ForTime, false);
  renderIfDue();
}

// --- Children ----------------------------------------------------------------------------

platform::ChildResult MachineFeed::runChild(const platform::ChildRequest& request) {
  if (!pc_) return platform::ChildResult{8, 0};
  // The front end may give a result in place of running the child.
  if (auto instead = front_.childInstead(request)) return *instead;
  front_.programWaits();
  // The screen is brought up to date before the child takes the terminal.
  presentNow();

  std::filesystem::path workDir;
  if (auto dir = pc_->dos.hostPathOf(request.dosCurrentDir)) {
    std::error_code ec;
    // The child gets a working folder only when the current DOS folder maps to an existing host
    // folder; otherwise the path stays empty.
    if (std::filesystem::is_directory(*dir, ec)) workDir = *dir;
  }
  ChildLaunch launch = makeChildLaunch(request, workDir, pc_->config.file);
  launch.rows = pc_->video.rows();
  launch.cols = platform::VideoMemory::kCols;

  // The destructor clears inChild_ and console_ even when runChildSession throws; the child starts
  // with no buttons held.
  struct ChildMode {
    MachineFeed& feed;
    explicit ChildMode(MachineFeed& f) : feed(f) {
      feed.inChild_ = true;
      feed.childButtons_ = 0;
    }
    ~ChildMode() {
      feed.inChild_ = false;
      feed.console_ = nullptr;
    }
  } mode(*this);
  ChildEvents events(*this);
  platform::ChildResult result = runChildSession(launch, pc_->video, &events);
  // Shows the machine's screen again once the child has ended.
  presentNow();
  return result;
}

}  // namespace qz::host
