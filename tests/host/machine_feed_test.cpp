// The machine feed's rules, the same for every front end: driven here by a front end whose
// raw events are scripted, one batch for each time the feed looks, on a virtual clock.

#include "host/machine_feed.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "platform/machine.hpp"
#include "support/test_machine.hpp"

namespace qz::host {
namespace {

using input::Key;
using input::KeyPress;
using input::MouseReport;

class VirtualClock final : public MachineClock {
 public:
  std::uint64_t elapsedMs() const override { return now; }
  std::uint32_t startTimeOfDayMs() const override { return 0; }
  void startDate(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day) const override {
    year = 2026;
    month = 1;
    day = 2;
  }
  std::uint64_t now = 0;
};

class ScriptedFrontEnd final : public FrontEnd {
 public:
  explicit ScriptedFrontEnd(VirtualClock& clock) : clock_(clock) {}
  // Each batch is handed over the next time the feed looks for events.
  std::deque<std::function<void(InputSink&)>> batches;
  int beeps = 0;
  int frames = 0;
  std::vector<std::uint32_t> tones;

  bool present(const platform::VideoMemory&) override {
    ++frames;
    return true;
  }
  int frameIntervalMs() const override { return 0; }
  void sound(const platform::ToneEvent& tone) override { tones.push_back(tone.hz); }
  void beep() override { ++beeps; }
  void pollEvents(InputSink& sink) override { next(sink); }
  void waitEvents(int timeoutMs, Wait, InputSink& sink) override {
    if (!next(sink)) clock_.now += static_cast<std::uint64_t>(timeoutMs);
  }
  void standardOutput(const std::string&) override {}

 private:
  bool next(InputSink& sink) {
    if (batches.empty()) return false;
    auto batch = batches.front();
    batches.pop_front();
    batch(sink);
    return true;
  }
  VirtualClock& clock_;
};

class MachineFeedTest : public ::testing::Test {
 protected:
  MachineFeedTest() {
    config.file = dir.path() / "machine.toml";
    platform::DriveConfig drive;
    drive.letter = 'C';
    drive.hostPath = dir.path();
    config.drives['C'] = drive;
    pc = std::make_unique<platform::Machine>(config, feed);
    feed.attach(*pc);
    pc->mouse.reset();
  }

  test::TempDir dir;
  platform::MachineConfig config;
  VirtualClock clock;
  ScriptedFrontEnd front{clock};
  MachineFeed feed{front, clock};
  std::unique_ptr<platform::Machine> pc;
};

// A press and its release read together: the program sees the press first, a poll after it
// hands over no further button change, the next wait hands over the release, and the key
// typed after them comes after them.
TEST_F(MachineFeedTest, APressIsSeenBeforeItsRelease) {
  front.batches.push_back([](InputSink& s) {
    s.mouse({MouseReport::Press, 0, 9, 4});
    s.mouse({MouseReport::Release, 0, 9, 4});
    s.key({Key::Char, U'a', 0});
  });
  feed.idle();
  EXPECT_EQ(pc->mouse.buttons(), 1);
  EXPECT_EQ(pc->mouse.pixelX(), 72);
  EXPECT_EQ(pc->mouse.pixelY(), 32);
  feed.poll();
  EXPECT_EQ(pc->mouse.buttons(), 1);
  EXPECT_FALSE(pc->keyboard.pending());
  feed.idle();
  EXPECT_EQ(pc->mouse.buttons(), 0);
  EXPECT_FALSE(pc->keyboard.pending());
  feed.poll();  // what follows a button change waits for the next look, a poll included
  EXPECT_EQ(pc->keyboard.peek(), 0x1E61);
}

// One button change between two waits: a program that only polls gets the press at once
// and the release only after it has waited.
TEST_F(MachineFeedTest, APollingProgramGetsOneButtonChangeUntilItWaits) {
  front.batches.push_back([](InputSink& s) {
    s.mouseButtons(1);
    s.mouseButtons(0);
  });
  feed.poll();
  EXPECT_EQ(pc->mouse.buttons(), 1);
  feed.poll();
  feed.poll();
  EXPECT_EQ(pc->mouse.buttons(), 1);
  feed.delay(1);
  EXPECT_EQ(pc->mouse.buttons(), 0);
}

// Cells and pixels, buttons as the driver counts them (0 left, 1 right, 2 centre).
TEST_F(MachineFeedTest, CellsBecomeDriverPixelsAndButtonBits) {
  front.batches.push_back([](InputSink& s) { s.mouse({MouseReport::Press, 2, 79, 24}); });
  front.batches.push_back([](InputSink& s) { s.mouse({MouseReport::Press, 1, 0, 0}); });
  front.batches.push_back([](InputSink& s) { s.mouse({MouseReport::Release, 2, 1, 1}); });
  front.batches.push_back([](InputSink& s) { s.mouse({MouseReport::Wheel, 0, 5, 5}); });
  front.batches.push_back([](InputSink& s) {
    s.mouseMove(100, 50);
    s.mouseButtons(1);
  });
  feed.idle();
  EXPECT_EQ(pc->mouse.buttons(), 2);
  EXPECT_EQ(pc->mouse.pixelX(), 632);
  EXPECT_EQ(pc->mouse.pixelY(), 192);
  feed.idle();
  EXPECT_EQ(pc->mouse.buttons(), 6);
  feed.idle();
  EXPECT_EQ(pc->mouse.buttons(), 4);
  EXPECT_EQ(pc->mouse.pixelX(), 8);
  feed.idle();  // the wheel neither moves nor presses
  EXPECT_EQ(pc->mouse.pixelX(), 8);
  EXPECT_EQ(pc->mouse.buttons(), 4);
  feed.idle();
  EXPECT_EQ(pc->mouse.pixelX(), 100);
  EXPECT_EQ(pc->mouse.pixelY(), 50);
  EXPECT_EQ(pc->mouse.buttons(), 1);
}

// On a terminal larger than the screen, a click below row 25 or right of column 80 is no
// click on the screen's edge: it is ignored, however far out. A release there still
// releases, so no button stays down.
TEST_F(MachineFeedTest, MouseEventsOutsideTheScreenAreIgnored) {
  const MouseReport outside[] = {
      {MouseReport::Press, 0, 10, 27},
      {MouseReport::Press, 0, 80, 3},
      {MouseReport::Press, 2, 0x7FFFFFE, 0x7FFFFFE},
      {MouseReport::Motion, -1, 40, 25},
  };
  for (const auto& report : outside) {
    front.batches.push_back([report](InputSink& s) { s.mouse(report); });
    feed.idle();
    EXPECT_EQ(pc->mouse.buttons(), 0) << report.col << "," << report.row;
    EXPECT_EQ(pc->mouse.pixelX(), 320) << report.col << "," << report.row;
    EXPECT_EQ(pc->mouse.pixelY(), 96) << report.col << "," << report.row;
  }
  front.batches.push_back([](InputSink& s) { s.mouseMove(640, 20); });
  feed.idle();
  EXPECT_EQ(pc->mouse.pixelX(), 320);

  front.batches.push_back([](InputSink& s) { s.mouse({MouseReport::Press, 0, 3, 3}); });
  front.batches.push_back([](InputSink& s) { s.mouse({MouseReport::Release, 0, 3, 30}); });
  feed.idle();
  EXPECT_EQ(pc->mouse.buttons(), 1);
  feed.idle();
  EXPECT_EQ(pc->mouse.buttons(), 0);
  EXPECT_EQ(pc->mouse.pixelY(), 24);
}

// Keys become BIOS words; one the full buffer cannot take makes the machine beep.
TEST_F(MachineFeedTest, KeysFillTheBufferAndTheSixteenthBeeps) {
  front.batches.push_back([](InputSink& s) {
    s.key({Key::Up, 0, input::kCtrl});
    s.keyWord(0x7800);
    for (int i = 0; i < 14; ++i) s.key({Key::Char, U'x', 0});
  });
  feed.idle();
  EXPECT_EQ(front.beeps, 1);
  EXPECT_EQ(pc->readKeyWord(), 0x8D00);
  EXPECT_EQ(pc->readKeyWord(), 0x7800);
}

// Time passes on the feed's clock; input that arrives meanwhile is handed over; the
// speaker's events and the frames reach the front end.
TEST_F(MachineFeedTest, DelayLetsTimePassAndSpeakerEventsReachTheFrontEnd) {
  front.batches.push_back([](InputSink&) {});
  front.batches.push_back([](InputSink& s) { s.key({Key::Escape, 0, 0}); });
  pc->video.put(1, 1, 'A', 0x07);
  feed.delay(100);
  EXPECT_GE(clock.elapsedMs(), 100u);
  EXPECT_EQ(pc->keyboard.peek(), 0x011B);
  EXPECT_GE(front.frames, 1);
  pc->sound(600);
  pc->noSound();
  EXPECT_EQ(front.tones, (std::vector<std::uint32_t>{600, 0}));
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0;
  feed.startDate(year, month, day);
  EXPECT_EQ(year, 2026);
}

}  // namespace
}  // namespace qz::host
