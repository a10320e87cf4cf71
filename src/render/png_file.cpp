/*
 * Saves and loads Image pixels through libpng's simplified png_image API. Each call zeroes a
 * png_image and sets its version before use. writePng copies libpng's message into error on
 * failure. readPng reads the header first, then asks for 8-bit RGB so that finish_read converts
 * whatever the file holds, and it gives nothing if either step fails.
 */
#include "render/png_file.hpp"

#include <png.h>

#include <cstring>

namespace qz::render {

bool writePng(const Image& image, const std::filesystem::path& path, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // A row stride of 0 means packed rows of width * 3 bytes, the layout of Image::rgb.
  const bool ok = png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr) != 0;
  if (!ok && error) *error = png.message;
  png_image_free(&png);
  return ok;
}

std::optional<Image> readPng(const std::filesystem::path& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  // Any PNG is converted to 8-bit RGB on a black background.
  png.format = PNG_FORMAT_RGB;
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  // Because the format is now RGB, this comes to width * height * 3 bytes.
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  // Alpha is composited onto this colour and then removed.
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&png, &black, image.rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

}  // namespace qz::render
