#include "window/tone_timeline.hpp"

namespace qz::window {

ToneTimeline::ToneTimeline(int rate, std::uint64_t startMs, int latencyMs)
    : rate_(rate), startMs_(startMs), latencyMs_(latencyMs) {}

void ToneTimeline::change(std::uint64_t atMs, std::uint32_t hz) {
  const std::uint64_t due = atMs + static_cast<std::uint64_t>(latencyMs_);
  const std::uint64_t since = due > startMs_ ? due - startMs_ : 0;
  const std::uint64_t sample = since * static_cast<std::uint64_t>(rate_) / 1000;
  std::lock_guard lock(mutex_);
  pending_.push_back({sample, hz});
}

void ToneTimeline::fill(std::int16_t* out, int count) {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < count; ++i, ++next_) {
    // A change whose time has passed (or that came too late for it) takes effect now.
    while (!pending_.empty() && pending_.front().sample <= next_) {
      if (pending_.front().hz != hz_) phase_ = 0;  // a new tone starts its period afresh
      hz_ = pending_.front().hz;
      pending_.pop_front();
    }
    if (hz_ == 0) {
      out[i] = 0;
      continue;
    }
    // The first half of every period high, the second low.
    out[i] = 2 * phase_ < static_cast<std::uint64_t>(rate_)
                 ? kAmplitude
                 : static_cast<std::int16_t>(-kAmplitude);
    phase_ = (phase_ + hz_) % static_cast<std::uint64_t>(rate_);
  }
}

}  // namespace qz::window
