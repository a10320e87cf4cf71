#include "window/window_display.hpp"

#include <string>
#include <vector>

namespace qz::window {

WindowDisplay::WindowDisplay(const std::string& title, int width, int height, int scale)
    : width_(width), height_(height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw DisplayUnavailable(SDL_GetError());
  // Without a display SDL falls back to drawing off screen: nobody would see the window.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
      !(asked && driver == asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw DisplayUnavailable("no display found; DISPLAY or WAYLAND_DISPLAY is not set");
  }
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             width * scale, height * scale, SDL_WINDOW_RESIZABLE);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_) {
    // Whole-number scaling of the picture with black around it; SDL then also reports
    // mouse positions in picture pixels.
    SDL_RenderSetLogicalSize(renderer_, width, height);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
  }
  if (!texture_) {
    const std::string error = SDL_GetError();
    this->~WindowDisplay();
    throw DisplayUnavailable(error);
  }
  SDL_SetWindowMinimumSize(window_, width, height);
}

WindowDisplay::~WindowDisplay() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowDisplay::show(const render::Image& image) {
  if (image.width != width_ || image.height != height_) return;
  SDL_UpdateTexture(texture_, nullptr, image.rgb.data(), image.width * 3);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void WindowDisplay::toggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

std::optional<render::Image> WindowDisplay::readBack() {
  // Drawn again and read before it is presented: what a presented frame leaves behind is
  // not defined for every renderer.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  float sx = 1, sy = 1;
  SDL_RenderGetScale(renderer_, &sx, &sy);
  const int scale = static_cast<int>(sx);
  if (scale < 1) return std::nullopt;
  // Without a rectangle SDL reads the whole viewport: the picture, scaled.
  const int w = width_ * scale, h = height_ * scale;
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  const int failed =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, scaled.data(), w * 3);
  SDL_RenderPresent(renderer_);
  if (failed != 0) return std::nullopt;
  render::Image image;
  image.width = width_;
  image.height = height_;
  image.rgb.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y * scale) * static_cast<std::size_t>(w) +
                                static_cast<std::size_t>(x * scale)) *
                               3;
      image.set(x, y, {scaled[from], scaled[from + 1], scaled[from + 2]});
    }
  }
  return image;
}

std::optional<SDL_Point> WindowDisplay::picturePoint(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
  return SDL_Point{x, y};
}

}  // namespace qz::window
