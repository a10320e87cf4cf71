// The speaker's sound: what the program set, played through the audio callback, has the
// programmed frequencies for exactly the programmed lengths.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/test_machine.hpp"
#include "ui/sound.hpp"
#include "window/tone_timeline.hpp"
#include "window/window_audio.hpp"

namespace qz::window {
namespace {

constexpr int kRate = WindowAudio::kRate;

// The samples the audio device would take, asked for in pieces of the given size.
std::vector<std::int16_t> record(ToneTimeline& timeline, int samples, int piece) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
  for (int at = 0; at < samples; at += piece) {
    const int n = std::min(piece, samples - at);
    WindowAudio::callback(&timeline, reinterpret_cast<std::uint8_t*>(out.data() + at),
                          n * static_cast<int>(sizeof(std::int16_t)));
  }
  return out;
}

// A stretch of equal samples: silence (0) or one half of a square wave's period.
struct Run {
  int start = 0, length = 0;
  std::int16_t value = 0;
};

std::vector<Run> runsOf(const std::vector<std::int16_t>& s) {
  std::vector<Run> out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (out.empty() || out.back().value != s[i]) {
      out.push_back({static_cast<int>(i), 0, s[i]});
    }
    ++out.back().length;
  }
  return out;
}

constexpr int samplesOf(int ms) {
  return ms * kRate / 1000;
}

// Checks that from sample `from` to `to` the sound is a square wave of hz (every half
// period exactly rate / hz / 2 samples, starting high) or silence (hz 0).
void expectSound(const std::vector<Run>& runs, int from, int to, int hz) {
  SCOPED_TRACE(testing::Message() << hz << " Hz from " << from << " to " << to);
  int covered = 0;
  bool high = true;
  for (const auto& r : runs) {
    if (r.start + r.length <= from || r.start >= to) continue;
    EXPECT_GE(r.start, from) << "starts before its time";
    EXPECT_LE(r.start + r.length, to) << "lasts beyond its time";
    if (hz == 0) {
      EXPECT_EQ(r.value, 0);
    } else {
      EXPECT_EQ(r.value, high ? ToneTimeline::kAmplitude : -ToneTimeline::kAmplitude);
      EXPECT_EQ(r.length, kRate / hz / 2);
      high = !high;
    }
    covered += r.length;
  }
  EXPECT_EQ(covered, to - from);
}

TEST(SpeakerSound, TheShellsBeepSoundsAtItsFrequenciesForItsLengths) {
  test::TestMachine tm;
  tm.run([](Shell& sh) {
    sh.pc.delay(30);
    beep(sh);
  });
  const auto tones = tm.tones();
  ASSERT_EQ(tones.size(), 3u);

  ToneTimeline timeline(kRate, 0, 0);
  for (const auto& t : tones) timeline.change(t.atMs, t.hz);
  const auto runs = runsOf(record(timeline, samplesOf(250), 1024));
  // Silence, 600 Hz for 50 ms, 400 Hz for 120 ms at once after it, silence.
  expectSound(runs, 0, samplesOf(30), 0);
  expectSound(runs, samplesOf(30), samplesOf(80), 600);
  expectSound(runs, samplesOf(80), samplesOf(200), 400);
  expectSound(runs, samplesOf(200), samplesOf(250), 0);
}

TEST(SpeakerSound, LengthsDoNotDependOnHowTheDeviceAsksForSamples) {
  std::vector<std::vector<std::int16_t>> recordings;
  for (int piece : {1, 441, 1024, 4096}) {
    ToneTimeline timeline(kRate, 1000, 60);  // started at 1 s, 60 ms behind the program
    timeline.change(1000, 1000);
    timeline.change(1100, 0);
    timeline.change(1250, 2000);
    timeline.change(1251, 0);
    recordings.push_back(record(timeline, samplesOf(500), piece));
  }
  for (const auto& r : recordings) EXPECT_EQ(r, recordings.front());
  const auto runs = runsOf(recordings.front());
  expectSound(runs, 0, samplesOf(60), 0);  // the latency
  expectSound(runs, samplesOf(60), samplesOf(160), 1000);
  expectSound(runs, samplesOf(160), samplesOf(310), 0);
  expectSound(runs, samplesOf(310), samplesOf(311), 2000);  // the 1 ms after a chirp
  expectSound(runs, samplesOf(311), samplesOf(500), 0);
}

TEST(SpeakerSound, ChangeThatArrivesLateSoundsAtOnce) {
  ToneTimeline timeline(kRate, 0, 0);
  const auto before = record(timeline, samplesOf(10), 480);
  timeline.change(5, 1000);  // its time has passed
  const auto after = record(timeline, samplesOf(10), 480);
  EXPECT_EQ(std::count(before.begin(), before.end(), 0), samplesOf(10));
  expectSound(runsOf(after), 0, samplesOf(10), 1000);
}

}  // namespace
}  // namespace qz::window
