/*
 * Shows rendered screen images in an SDL window and reads them back. The constructor loads SDL,
 * starts video, refuses headless drivers, and builds a window, a renderer and a streaming RGB24
 * texture at the picture's size, with logical size and whole-number scaling so the texture fills
 * the picture area. show uploads an image and presents it. readBack redraws the texture and
 * samples the scaled pixels back down to picture size.
 */
#include "window/window_display.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace qz::window {

WindowDisplay::WindowDisplay(const std::string& title, int width, int height, int scale)
    : width_(width), height_(height) {
  std::string why;
  if (!loadSdl(why)) throw DisplayUnavailable(why);
  if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) throw DisplayUnavailable(sdl().GetError());
  // Without a display SDL falls back to drawing off screen: nobody would see the window.
  const std::string driver = sdl().GetCurrentVideoDriver() ? sdl().GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // These fallback drivers are refused unless SDL_VIDEODRIVER names that same driver. With
  // SDL_VIDEODRIVER=dummy the window is still made; with it unset the constructor throws.
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
      !(asked && driver == asked)) {
    sdl().QuitSubSystem(SDL_INIT_VIDEO);
    throw DisplayUnavailable("no display found; DISPLAY or WAYLAND_DISPLAY is not set");
  }
  window_ = sdl().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width * scale, height * scale, SDL_WINDOW_RESIZABLE);
  if (window_) renderer_ = sdl().CreateRenderer(window_, -1, 0);
  if (renderer_) {
    // Whole-number scaling of the picture with black around it; SDL then also reports
    // mouse positions in picture pixels.
    sdl().RenderSetLogicalSize(renderer_, width, height);
    sdl().RenderSetIntegerScale(renderer_, SDL_TRUE);
    sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture_ = sdl().CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   width, height);
  }
  if (!texture_) {
    const std::string error = sdl().GetError();
    // A constructor that throws does not run the destructor, so it is called here to release
    // whatever was made and quit the video subsystem. It checks each handle for null first.
    this->~WindowDisplay();
    throw DisplayUnavailable(error);
  }
  sdl().SetWindowMinimumSize(window_, width, height);
}

WindowDisplay::~WindowDisplay() {
  if (texture_) sdl().DestroyTexture(texture_);
  if (renderer_) sdl().DestroyRenderer(renderer_);
  if (window_) sdl().DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  sdl().QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowDisplay::show(const render::Image& image) {
  // An image of any other size is dropped, so the texture is only updated with width_ x height_ x
  // 3 bytes.
  if (image.width != width_ || image.height != height_) return;
  sdl().UpdateTexture(texture_, nullptr, image.rgb.data(), image.width * 3);
  sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl().RenderClear(renderer_);
  sdl().RenderCopy(renderer_, texture_, nullptr, nullptr);
  sdl().RenderPresent(renderer_);
}

void WindowDisplay::toggleFullscreen() {
  fullscreen_ = !fullscreen_;
  sdl().SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

std::optional<render::Image> WindowDisplay::readBack() {
  // Drawn again and read before it is presented: what a presented frame leaves behind is
  // not defined for every renderer.
  sdl().SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl().RenderClear(renderer_);
  sdl().RenderCopy(renderer_, texture_, nullptr, nullptr);
  float sx = 1, sy = 1;
  sdl().RenderGetScale(renderer_, &sx, &sy);
  const int scale = static_cast<int>(sx);
  // A scale that truncates below 1 leaves no whole picture to sample, so nothing is returned.
  if (scale < 1) return std::nullopt;
  // Without a rectangle SDL reads the whole viewport: the picture, scaled.
  const int w = width_ * scale, h = height_ * scale;
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  const int failed =
      sdl().RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, scaled.data(), w * 3);
  // Presenting after the read keeps the window showing the frame.
  sdl().RenderPresent(renderer_);
  if (failed != 0) return std::nullopt;
  render::Image image;
  image.width = width_;
  image.height = height_;
  image.rgb.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // The top-left pixel of each scale-by-scale block stands for its picture pixel. At scale 2,
      // w is 1280 and picture pixel (3, 1) is read from byte (2 x 1280 + 6) x 3 = 7698.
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
