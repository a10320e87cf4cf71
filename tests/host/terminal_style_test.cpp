// Text attributes to SGR sequences, and code page 437 to UTF-8 and back.

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <optional>
#include <string>

#include "host/glyphs.hpp"
#include "host/terminal_style.hpp"
#include "platform/cp437.hpp"

namespace qz::host {
namespace {

struct SgrCase {
  std::uint8_t attr;
  bool mono;
  ColourDepth depth;
  std::string sgr;  // from an unknown terminal style
};

TEST(TerminalStyle, AttributesBecomeSgr) {
  const SgrCase cases[] = {
      {0x07, false, ColourDepth::Sixteen, "\x1b[0;37;40m"},   // light grey on black
      {0x1F, false, ColourDepth::Sixteen, "\x1b[0;97;44m"},   // white on blue (blue is ANSI 4)
      {0x4E, false, ColourDepth::Sixteen, "\x1b[0;93;41m"},   // yellow on red (red is ANSI 1)
      {0x30, false, ColourDepth::Sixteen, "\x1b[0;30;46m"},   // black on cyan
      {0x06, false, ColourDepth::Sixteen, "\x1b[0;33;40m"},   // brown
      {0x09, false, ColourDepth::Sixteen, "\x1b[0;94;40m"},   // light blue
      {0x0C, false, ColourDepth::Sixteen, "\x1b[0;91;40m"},   // light red
      {0x08, false, ColourDepth::Sixteen, "\x1b[0;90;40m"},   // dark grey
      {0x9F, false, ColourDepth::Sixteen, "\x1b[0;97;104m"},  // bit 7: bright background
      {0xF0, false, ColourDepth::Sixteen, "\x1b[0;30;107m"},
      {0x1F, false, ColourDepth::Eight, "\x1b[0;1;37;44m"},  // bright as bold
      {0x9C, false, ColourDepth::Eight, "\x1b[0;1;31;44m"},  // bright background dropped
      // Mode 7: the levels as grey tones, background and foreground alike.
      {0x07, true, ColourDepth::Sixteen, "\x1b[0;37;40m"},   // light grey on black
      {0x0F, true, ColourDepth::Sixteen, "\x1b[0;97;40m"},   // white on black
      {0x7F, true, ColourDepth::Sixteen, "\x1b[0;97;47m"},   // 15 on 7: white on light grey
      {0x70, true, ColourDepth::Sixteen, "\x1b[0;30;47m"},   // 0 on 7: black on light grey
      {0x77, true, ColourDepth::Sixteen, "\x1b[0;37;47m"},   // 7 on 7: a light grey block
      {0xF0, true, ColourDepth::Sixteen, "\x1b[0;30;107m"},  // 0 on 15
      {0x00, true, ColourDepth::Sixteen, "\x1b[0;30;40m"},   // 0 on 0
      {0x01, true, ColourDepth::Sixteen, "\x1b[0;37;40m"},   // other low levels: light grey
      {0x0E, true, ColourDepth::Sixteen, "\x1b[0;97;40m"},   // other high levels: white
      {0x08, true, ColourDepth::Sixteen, "\x1b[0;90;40m"},   // 8: dark grey
      {0x7F, true, ColourDepth::Eight, "\x1b[0;1;37;47m"},   // 15 on 7 with 8 colours
  };
  for (const auto& c : cases)
    EXPECT_EQ(sgrTransition(std::nullopt, styleFor(c.attr, c.mono, c.depth)), c.sgr)
        << "attribute " << std::hex << int(c.attr) << (c.mono ? " mono" : "");
}

TEST(TerminalStyle, TransitionsSendOnlyWhatChanges) {
  auto s = [](std::uint8_t a, ColourDepth d = ColourDepth::Sixteen) {
    return styleFor(a, false, d);
  };
  EXPECT_EQ(sgrTransition(s(0x1F), s(0x1F)), "");
  EXPECT_EQ(sgrTransition(s(0x1F), s(0x1E)), "\x1b[93m");
  EXPECT_EQ(sgrTransition(s(0x1F), s(0x4F)), "\x1b[41m");
  EXPECT_EQ(sgrTransition(s(0x1F), s(0x4E)), "\x1b[93;41m");
  auto e = ColourDepth::Eight;
  EXPECT_EQ(sgrTransition(s(0x1F, e), s(0x17, e)), "\x1b[22m");  // bold off only
  EXPECT_EQ(sgrTransition(s(0x17, e), s(0x1F, e)), "\x1b[1m");
}

TEST(TerminalStyle, NearestColourOfSixteen) {
  EXPECT_EQ(nearestBiosColour(0, 0, 0), 0);
  EXPECT_EQ(nearestBiosColour(255, 90, 90), 12);  // light red
  EXPECT_EQ(nearestBiosColour(180, 0, 0), 4);     // red
  EXPECT_EQ(nearestBiosColour(0, 0, 200), 1);     // blue
  EXPECT_EQ(nearestBiosColour(250, 250, 250), 15);
  EXPECT_EQ(nearestBiosColour(160, 80, 10), 6);  // brown
}

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

TEST(Glyphs, EveryCodeShowsOneColumnWideAndMapsBack) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int code = 0; code < 256; ++code) {
    auto b = static_cast<std::uint8_t>(code);
    std::u32string text = decodeUtf8(glyphFor(b, false));
    ASSERT_EQ(text.size(), 1u) << code;
    char32_t ch = text[0];
    EXPECT_GE(ch, U' ') << "control character sent for code " << code;
    EXPECT_NE(ch, U'\x7f') << code;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(ch)), 1) << "code " << code;
    // Code 0 shows as a blank; every other code comes back as itself.
    EXPECT_EQ(platform::unicodeToCp437(ch), code == 0 ? std::uint8_t{' '} : b) << code;
  }
  // The control range as the PC shows it.
  EXPECT_EQ(glyphFor(0x01, false), "☺");
  EXPECT_EQ(glyphFor(0x03, false), "♥");
  EXPECT_EQ(glyphFor(0x18, false), "↑");
  EXPECT_EQ(glyphFor(0x19, false), "↓");
  EXPECT_EQ(glyphFor(0x04, false), "♦");
  EXPECT_EQ(glyphFor(0x7F, false), "⌂");
}

TEST(Glyphs, UserGlyphsReplaceOnlyTheirTwoCodes) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(glyphFor(0x11, false), "◄");
  EXPECT_EQ(glyphFor(0x12, false), "↕");
  EXPECT_EQ(decodeUtf8(glyphFor(0x11, true)), std::u32string(1, kKeyGlyph));
  EXPECT_EQ(decodeUtf8(glyphFor(0x12, true)), std::u32string(1, kCheckGlyph));
  EXPECT_EQ(wcwidth(static_cast<wchar_t>(kKeyGlyph)), 1);
  EXPECT_EQ(wcwidth(static_cast<wchar_t>(kCheckGlyph)), 1);
  for (int code = 0; code < 256; ++code) {
    if (code == 0x11 || code == 0x12) continue;
    EXPECT_EQ(glyphFor(static_cast<std::uint8_t>(code), true),
              glyphFor(static_cast<std::uint8_t>(code), false));
  }
}

TEST(Glyphs, DosTextForAStream) {
  EXPECT_EQ(dosTextToUtf8("DOS 3.00 or higher is required.\r\n"),
            "DOS 3.00 or higher is required.\n");
  EXPECT_EQ(dosTextToUtf8("a\tb\x01\xC4"), "a\tb☺─");
}

}  // namespace
}  // namespace qz::host
