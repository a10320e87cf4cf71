#pragma once
// The window's sound: an SDL audio device that plays the speaker's tone timeline.

#include <SDL2/SDL_audio.h>

#include <cstdint>
#include <memory>

#include "window/tone_timeline.hpp"

namespace qz::window {

class WindowAudio {
 public:
  // Opens the default device; without one the speaker stays silent (ok() is false).
  explicit WindowAudio(std::uint64_t startMs);
  ~WindowAudio();
  WindowAudio(const WindowAudio&) = delete;
  WindowAudio& operator=(const WindowAudio&) = delete;

  bool ok() const { return device_ != 0; }
  ToneTimeline* timeline() { return timeline_.get(); }

  // SDL's audio callback: fills the stream (signed 16-bit mono) from the timeline.
  static void callback(void* timeline, std::uint8_t* stream, int bytes);

  static constexpr int kRate = 48000;
  static constexpr int kLatencyMs = 60;

 private:
  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<ToneTimeline> timeline_;
};

}  // namespace qz::window
