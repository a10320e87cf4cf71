/*
 * Checks that a rendered screen survives a PNG round trip unchanged and that failures show up:
 * writePng returns false and fills the error text, while readPng returns an empty optional for a
 * missing file or a file that is not a PNG.
 */
#include "render/png_file.hpp"

#include <gtest/gtest.h>

#include "support/test_machine.hpp"

namespace qz::render {
namespace {

TEST(PngFile, ScreenPictureReadsBackPixelForPixel) {
  test::TempDir dir;
  platform::VideoMemory video(platform::Adapter::Vga, 25);
  for (int i = 0; i < 256; ++i) {
    // 256 cells give each character code and attribute value once, filling rows 1 to 3 and the
    // first 16 cells of row 4 (256 = 3 * 80 + 16).
    video.put(i % 80 + 1, i / 80 + 1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i));
  }
  const Image image = renderScreen(video);
  const auto path = dir.path() / "screen.png";
  std::string error;
  ASSERT_TRUE(writePng(image, path, &error)) << error;
  const auto back = readPng(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 640);
  // 640 by 400 is the 80 by 25 cell screen in pixels.
  EXPECT_EQ(back->height, 400);
  EXPECT_TRUE(*back == image);
}

TEST(PngFile, FailuresAreReported) {
  test::TempDir dir;
  Image tiny{1, 1, {1, 2, 3}};
  std::string error;
  // The folder "missing" is never created, so the write has to fail.
  EXPECT_FALSE(writePng(tiny, dir.path() / "missing" / "x.png", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(readPng(dir.path() / "none.png").has_value());
  const auto notPng = dir.path() / "text.png";
  // The file has a .png name but text content, so readPng must reject it on what it contains.
  std::FILE* f = std::fopen(notPng.c_str(), "w");
  std::fputs("not a picture", f);
  std::fclose(f);
  EXPECT_FALSE(readPng(notPng).has_value());
}

}  // namespace
}  // namespace qz::render
