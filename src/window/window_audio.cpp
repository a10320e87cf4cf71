/*
 * Plays the speaker through SDL. The constructor opens the default output at 48 kHz, signed 16-bit
 * mono, and passes its ToneTimeline to the callback as userdata. SDL's audio thread then calls the
 * static callback, which turns the byte count into a sample count for the timeline to fill.
 */
#include "window/window_audio.hpp"

#include "window/sdl_library.hpp"

namespace qz::window {

WindowAudio::WindowAudio(std::uint64_t startMs) {
  if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  initialised_ = true;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &WindowAudio::callback;
  timeline_ = std::make_unique<ToneTimeline>(kRate, startMs, kLatencyMs);
  want.userdata = timeline_.get();
  // The exact format is asked for: SDL converts if the device wants another.
  device_ = sdl().OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  // Unpausing starts the callbacks. A failed open leaves device_ at zero, so ok() reports false.
  if (device_ != 0) sdl().PauseAudioDevice(device_, 0);
}

WindowAudio::~WindowAudio() {
  if (device_ != 0) sdl().CloseAudioDevice(device_);
  if (initialised_) sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

void WindowAudio::callback(void* timeline, std::uint8_t* stream, int bytes) {
  static_cast<ToneTimeline*>(timeline)->fill(reinterpret_cast<std::int16_t*>(stream),
                                             bytes / static_cast<int>(sizeof(std::int16_t)));
}

}  // namespace qz::window
