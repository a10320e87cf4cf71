#pragma once
// Pictures of the screen as PNG files (8-bit RGB).

#include <filesystem>
#include <optional>
#include <string>

#include "render/screen_image.hpp"

namespace qz::render {

// Writes the image; false (with the reason in error) when the file cannot be written.
bool writePng(const Image& image, const std::filesystem::path& path, std::string* error = nullptr);
// Reads an 8-bit RGB or RGBA PNG (alpha dropped); nothing when the file is missing or another
// kind of picture.
std::optional<Image> readPng(const std::filesystem::path& path);

}  // namespace qz::render
