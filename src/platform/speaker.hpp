#pragma once
// The PC speaker: tone on at a frequency, tone off. Every change is recorded with the
// machine's time so tests can read the sounds and the front end can ring the bell.

#include <cstdint>
#include <functional>
#include <vector>

namespace qz::platform {

struct ToneEvent {
  std::uint64_t atMs;
  std::uint32_t hz;  // 0 = off
};

class Speaker {
 public:
  void tone(std::uint64_t nowMs, std::uint32_t hz);
  void off(std::uint64_t nowMs);
  std::uint32_t current() const { return current_; }
  // Recorded changes; kept bounded to the newest entries.
  const std::vector<ToneEvent>& events() const { return events_; }
  void clearEvents() { events_.clear(); }
  bool recording = true;
  std::function<void(const ToneEvent&)> listener;  // front end hook

 private:
  std::uint32_t current_ = 0;
  std::vector<ToneEvent> events_;
};

}  // namespace qz::platform
