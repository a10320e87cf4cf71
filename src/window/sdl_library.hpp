#pragma once
// SDL2, loaded when a window is to be opened. QZ.EXE does not link it: a run in a terminal
// then maps neither SDL nor the display, sound and input libraries SDL pulls in. The window
// code calls SDL through sdl() once loadSdl() has succeeded.

#include <SDL2/SDL.h>

#include <string>

namespace qz::window {

// The SDL functions the window uses, each under its SDL name without the prefix.
#define QZ_SDL_FUNCTIONS(X) \
  X(InitSubSystem)          \
  X(QuitSubSystem)          \
  X(GetError)               \
  X(GetCurrentVideoDriver)  \
  X(CreateWindow)           \
  X(DestroyWindow)          \
  X(GetWindowID)            \
  X(SetWindowMinimumSize)   \
  X(SetWindowFullscreen)    \
  X(CreateRenderer)         \
  X(DestroyRenderer)        \
  X(RenderSetLogicalSize)   \
  X(RenderSetIntegerScale)  \
  X(RenderGetScale)         \
  X(RenderClear)            \
  X(RenderCopy)             \
  X(RenderPresent)          \
  X(RenderReadPixels)       \
  X(SetRenderDrawColor)     \
  X(CreateTexture)          \
  X(DestroyTexture)         \
  X(UpdateTexture)          \
  X(SetHint)                \
  X(PollEvent)              \
  X(WaitEventTimeout)       \
  X(OpenAudioDevice)        \
  X(PauseAudioDevice)       \
  X(CloseAudioDevice)

struct SdlLibrary {
#define QZ_SDL_FIELD(name) decltype(&::SDL_##name) name = nullptr;
  QZ_SDL_FUNCTIONS(QZ_SDL_FIELD)
#undef QZ_SDL_FIELD
};

// Loads SDL2 once (later calls give the same answer); false with the reason in error when
// the library or one of its functions is missing.
bool loadSdl(std::string& error);
// The loaded library (loadSdl has succeeded).
const SdlLibrary& sdl();

}  // namespace qz::window
