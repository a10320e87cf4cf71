#include "platform/speaker.hpp"

#include <cstddef>

namespace qz::platform {

namespace {
// The record keeps the newest changes; when it is full the oldest tenth goes at once.
constexpr std::size_t kMaxEvents = 200000;
}  // namespace

void Speaker::tone(std::uint64_t nowMs, std::uint32_t hz) {
  if (hz == current_) return;
  current_ = hz;
  ToneEvent e{nowMs, hz};
  if (recording) {
    if (events_.size() >= kMaxEvents) {
      events_.erase(events_.begin(),
                    events_.begin() + static_cast<std::ptrdiff_t>(kMaxEvents / 10));
    }
    events_.push_back(e);
  }
  if (listener) listener(e);
}

void Speaker::off(std::uint64_t nowMs) {
  tone(nowMs, 0);
}

}  // namespace qz::platform
