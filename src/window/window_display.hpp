#pragma once
// The window's picture: the renderer's 640 x 400 image of the text screen, scaled by whole
// numbers to the window (black bars fill the rest), full screen on request.

#include <SDL2/SDL.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "render/screen_image.hpp"
#include "window/sdl_library.hpp"

namespace qz::window {

// No display to open a window on.
struct DisplayUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WindowDisplay {
 public:
  // Opens the window (scale: its first size in whole multiples of the picture); throws
  // DisplayUnavailable.
  WindowDisplay(const std::string& title, int width, int height, int scale);
  ~WindowDisplay();
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  void show(const render::Image& image);
  void toggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  std::uint32_t windowId() const { return sdl().GetWindowID(window_); }

  // What the window shows now, at the picture's own size (the last shown picture as it was
  // drawn in the window, read back from the window).
  std::optional<render::Image> readBack();

  // A window position (as SDL reports mouse positions) in picture pixels; nothing outside.
  std::optional<SDL_Point> picturePoint(int x, int y) const;

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_, height_;
  bool fullscreen_ = false;
};

}  // namespace qz::window
