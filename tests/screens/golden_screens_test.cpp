// Golden screens of every dialog: each story's moments compared with tests/screens/golden.

#include <gtest/gtest.h>

#include "support/golden_screen.hpp"
#include "support/screen_scenes.hpp"

namespace qz::test {
namespace {

class GoldenScreens : public ::testing::TestWithParam<ScreenStory> {};

TEST_P(GoldenScreens, EveryMomentMatches) {
  const ScreenStory& story = GetParam();
  TestMachine tm;
  std::vector<std::string> reached;
  story.play(tm, [&](const std::string& moment) {
    SCOPED_TRACE(moment);
    reached.push_back(moment);
    expectScreenMatchesFile(tm, std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "screens" /
                                    "golden" / (moment + ".txt"));
  });
  // A story that went another way misses moments or reaches them in another order.
  EXPECT_EQ(reached, story.moments);
}

INSTANTIATE_TEST_SUITE_P(Stories, GoldenScreens, ::testing::ValuesIn(screenStories()),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace qz::test

namespace qz::test {
namespace {

// The pictures of a failed comparison are drawn from the golden file: the file must give
// back every character and attribute of the screen it was written from.
TEST(GoldenScreenFile, DumpGivesBackTheScreen) {
  for (auto adapter : {platform::Adapter::Vga, platform::Adapter::Mda}) {
    platform::VideoMemory video(adapter, 25);
    const std::uint8_t glyph[1][16] = {{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81,
                                        0x81, 0x81, 0x81, 0x81, 0x81, 0xFF}};
    video.loadUserGlyphs(0x12, 1, glyph);
    for (int i = 0; i < 2000; ++i) {
      video.put(i % 80 + 1, i / 80 + 1, static_cast<std::uint8_t>(i * 7),
                static_cast<std::uint8_t>((i * 13) % 64 + 0x80 * (i % 2)));
    }
    const auto back = screenFromDump(screenDump(video), video);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->adapter(), adapter);
    EXPECT_TRUE(std::equal(video.bytes(), video.bytes() + 4000, back->bytes()));
    ASSERT_NE(back->loadedGlyph(0x12), nullptr);
    EXPECT_TRUE(std::equal(glyph[0], glyph[0] + 16, back->loadedGlyph(0x12)));
    EXPECT_EQ(back->loadedGlyph(0x11), nullptr);
  }
  EXPECT_FALSE(screenFromDump("text (between the bars):\n|short|\n",
                              platform::VideoMemory(platform::Adapter::Vga, 25))
                   .has_value());
}

}  // namespace
}  // namespace qz::test
