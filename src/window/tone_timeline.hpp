#pragma once
// The PC speaker as sound: the tone changes the program made, each at its time on the
// machine's clock, played as a square wave at the programmed frequency. The changes are
// placed on the sample clock by their time, not by when the sound card asks for samples,
// so every tone lasts exactly as long as the program held it.

#include <cstdint>
#include <deque>
#include <mutex>

namespace qz::window {

class ToneTimeline {
 public:
  // rate: samples a second; startMs: the machine time of the first sample; the changes
  // sound latencyMs later than they were made, so that they are never late.
  ToneTimeline(int rate, std::uint64_t startMs, int latencyMs);

  // A tone (hz > 0) or silence (0) from atMs on. Called on the program's thread.
  void change(std::uint64_t atMs, std::uint32_t hz);
  // The next count samples (signed 16-bit, mono). Called on the audio thread.
  void fill(std::int16_t* out, int count);

  int rate() const { return rate_; }
  static constexpr std::int16_t kAmplitude = 6000;

 private:
  struct Change {
    std::uint64_t sample;
    std::uint32_t hz;
  };
  const int rate_;
  const std::uint64_t startMs_;
  const int latencyMs_;
  std::mutex mutex_;
  std::deque<Change> pending_;
  std::uint64_t next_ = 0;  // index of the next sample to fill
  std::uint32_t hz_ = 0;
  std::uint64_t phase_ = 0;  // position within a period, in units of 1 / (rate x hz) s
};

}  // namespace qz::window
