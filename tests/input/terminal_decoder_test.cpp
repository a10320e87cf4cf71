// Terminal input bytes to BIOS key words and mouse reports: the one table of what every
// front end, the tools and the test machine's key names agree on.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "input/bios_keys.hpp"
#include "input/terminal_decoder.hpp"

namespace qz::input {
namespace {

// Key words of the events as the host hands them over (keys without a word are dropped); a
// mouse report counts as 0xFFFF.
std::vector<std::uint16_t> wordsOf(const std::vector<InputEvent>& events) {
  std::vector<std::uint16_t> words;
  for (const auto& e : events) {
    std::uint16_t w = e.type == InputEvent::KeyEvent ? biosKeyWord(e.key) : 0xFFFF;
    if (w != 0) words.push_back(w);
  }
  return words;
}

// Feeds the bytes whole, then lets the Esc delay pass.
std::vector<std::uint16_t> parse(const std::string& bytes) {
  TerminalDecoder p;
  std::vector<InputEvent> out;
  p.feed(bytes, out);
  p.expire(out);
  return wordsOf(out);
}

// Feeds one byte at a time without letting the Esc delay pass in between.
std::vector<std::uint16_t> parseBytewise(const std::string& bytes) {
  TerminalDecoder p;
  std::vector<InputEvent> out;
  for (char c : bytes) p.feed(std::string(1, c), out);
  p.expire(out);
  return wordsOf(out);
}

struct KeyCase {
  const char* name;
  std::string bytes;
  std::vector<std::uint16_t> words;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyWords : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyWords, WholeAndSplit) {
  const auto& c = GetParam();
  EXPECT_EQ(parse(c.bytes), c.words) << c.name;
  EXPECT_EQ(parseBytewise(c.bytes), c.words) << c.name << " (byte by byte)";
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, KeyWords,
    ::testing::Values(
        // Plain keys and control characters.
        KeyCase{"letters", "aZ", {0x1E61, 0x2C5A}},
        KeyCase{"digits and punctuation", "1!/?", {0x0231, 0x0221, 0x352F, 0x353F}},
        KeyCase{"space", " ", {0x3920}}, KeyCase{"enter", "\r", {0x1C0D}},
        KeyCase{"tab", "\t", {0x0F09}}, KeyCase{"backspace DEL", "\x7f", {0x0E08}},
        KeyCase{"backspace ^H", "\x08", {0x0E08}},
        KeyCase{"ctrl letters", std::string("\x01\x03\x1a"), {0x1E01, 0x2E03, 0x2C1A}},
        KeyCase{"ctrl+space", std::string(1, '\0'), {0x3920}},
        KeyCase{"ctrl+backslash", "\x1c", {0x2B1C}}, KeyCase{"lone esc", "\x1b", {0x011B}},
        KeyCase{"two escs", "\x1b\x1b", {0x011B, 0x011B}},
        // Alt as an Esc prefix.
        KeyCase{"alt+q", "\x1bq", {0x1000}}, KeyCase{"alt+shift+q", "\x1bQ", {0x1000}},
        KeyCase{"alt+x alt+s", "\x1bx\x1bs", {0x2D00, 0x1F00}},
        KeyCase{"alt+o alone", "\x1bO", {0x1800}}, KeyCase{"alt+[ alone", "\x1b[", {0x1A00}},
        KeyCase{"alt+1",
                "\x1b"
                "1",
                {0x7800}},
        KeyCase{"alt+backspace", "\x1b\x7f", {0x0E00}},
        KeyCase{"alt+0 alt+- alt+=",
                "\x1b"
                "0\x1b-\x1b=",
                {0x8100, 0x8200, 0x8300}},
        KeyCase{"ctrl+] ctrl+^ ctrl+_", "\x1d\x1e\x1f", {0x1B1D, 0x071E, 0x0C1F}},
        KeyCase{"line feed is ctrl+j", "\n", {0x240A}},
        // Legacy xterm CSI and SS3 forms.
        KeyCase{"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
        KeyCase{"ss3 arrows", "\x1bOA\x1bOD", {0x4800, 0x4B00}},
        KeyCase{"home end csi", "\x1b[H\x1b[F", {0x4700, 0x4F00}},
        KeyCase{"home end ss3", "\x1bOH\x1bOF", {0x4700, 0x4F00}},
        KeyCase{"home end tilde", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0x4700, 0x4F00, 0x4700, 0x4F00}},
        KeyCase{"page keys", "\x1b[5~\x1b[6~", {0x4900, 0x5100}},
        KeyCase{"insert delete", "\x1b[2~\x1b[3~", {0x5200, 0x5300}},
        KeyCase{"f1-f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        KeyCase{"f5-f10",
                "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
        KeyCase{
            "f1-f4 vt tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        KeyCase{"ctrl+f9", "\x1b[20;5~", {0x6600}},
        KeyCase{"shift+f1 alt+f1", "\x1b[1;2P\x1b[1;3P", {0x5400, 0x6800}},
        KeyCase{"ctrl+left ctrl+right", "\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
        KeyCase{"alt+up", "\x1b[1;3A", {0x9800}},
        KeyCase{"ctrl+up ctrl+down", "\x1b[1;5A\x1b[1;5B", {0x8D00, 0x9100}},
        KeyCase{"ctrl+home ctrl+end", "\x1b[1;5H\x1b[1;5F", {0x7700, 0x7500}},
        KeyCase{"ctrl+page keys", "\x1b[5;5~\x1b[6;5~", {0x8400, 0x7600}},
        KeyCase{"alt+delete shift+f10", "\x1b[3;3~\x1b[21;2~", {0xA300, 0x5D00}},
        KeyCase{"f11 f12 and with shift", "\x1b[23~\x1b[24;2~", {0x8500, 0x8800}},
        KeyCase{"old xterm ss3 modifier", "\x1bO5D", {0x7300}},
        KeyCase{"shift+tab", "\x1b[Z", {0x0F00}}, KeyCase{"keypad enter", "\x1bOM", {0x1C0D}},
        KeyCase{"application keypad", "\x1bOp\x1bOy\x1bOj\x1bOX", {0x0B30, 0x0A39, 0x092A, 0x0D3D}},
        // rxvt, PuTTY and the Linux console.
        KeyCase{"rxvt shift+f5", "\x1b[15$", {0x5800}},
        KeyCase{"rxvt ctrl+f9", "\x1b[20^", {0x6600}},
        KeyCase{"rxvt ctrl arrows", "\x1bOd\x1bOc", {0x7300, 0x7400}},
        KeyCase{"rxvt alt+up", "\x1b\x1b[A", {0x9800}},
        KeyCase{"linux console f1 f5", "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
        // xterm modifyOtherKeys.
        KeyCase{"mok ctrl+c", "\x1b[27;5;99~", {0x2E03}},
        KeyCase{"mok alt+x", "\x1b[27;3;120~", {0x2D00}},
        KeyCase{"mok ctrl+shift+a", "\x1b[27;6;65~", {0x1E01}},
        KeyCase{"mok ctrl+enter", "\x1b[27;5;13~", {0x1C0A}},
        // kitty keyboard protocol.
        KeyCase{"kitty esc", "\x1b[27u", {0x011B}},
        KeyCase{"kitty ctrl+tab shift+tab", "\x1b[9;5u\x1b[9;2u", {0x9400, 0x0F00}},
        KeyCase{"kitty keypad digits and operators", "\x1b[57400u\x1b[57413u", {0x0231, 0x0D2B}},
        KeyCase{"kitty keypad arrows", "\x1b[57419;5u\x1b[57417u", {0x8D00, 0x4B00}},
        KeyCase{"kitty ctrl+c", "\x1b[99;5u", {0x2E03}},
        KeyCase{"kitty alt+q", "\x1b[113;3u", {0x1000}},
        KeyCase{"kitty shifted with alternate", "\x1b[97:65;2u", {0x1E41}},
        KeyCase{"kitty release ignored", "\x1b[97;1:3u", {}},
        KeyCase{"kitty repeat", "\x1b[97;1:2u", {0x1E61}},
        KeyCase{"kitty keypad enter", "\x1b[57414u", {0x1C0D}},
        KeyCase{"kitty modifier key ignored", "\x1b[57441;2u", {}},
        // A sequence that grows past the length limit without its final byte is dropped up
        // to and including that byte, in one read and byte by byte alike; one just within
        // the limit is still read.
        KeyCase{"csi past the limit", "\x1b[" + std::string(70, '4') + "Ab", {0x3062}},
        KeyCase{"ss3 past the limit", "\x1bO" + std::string(70, '5') + "Pb", {0x3062}},
        KeyCase{"csi past the limit cut by a control byte",
                "\x1b[" + std::string(70, ';') + "\x01",
                {0x1E01}},
        KeyCase{"csi just within the limit", "\x1b[1;" + std::string(58, '0') + "5A", {0x8D00}},
        KeyCase{"kitty f3", "\x1b[13~", {0x3D00}},
        // UTF-8 text to code page 437 (scan code 0).
        KeyCase{"e acute", "\xc3\xa9", {0x0082}}, KeyCase{"box drawing", "\xe2\x94\x80", {0x00C4}},
        KeyCase{"no cp437 form", "\xe2\x82\xac", {}},
        KeyCase{"ctrl+5 has no word", "\x1b[27;5;53~", {}},
        // Noise is dropped and does not swallow what follows.
        KeyCase{"unknown csi", "\x1b[99Xa", {0x1E61}},
        KeyCase{"answer to a query", "\x1b[?1;2ca", {0x1E61}},
        // Overlong forms of ASCII characters are not those characters.
        KeyCase{"overlong slash", "\xc0\xaf", {}},
        KeyCase{"overlong a in three bytes", "\xe0\x81\xa1", {}},
        KeyCase{"overlong a in four bytes", "\xf0\x80\x81\xa1", {}},
        KeyCase{"broken utf-8",
                "\xc3"
                "a",
                {0x1E61}}),
    [](const auto& p) {
      std::string n = p.param.name;
      for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Bytes no UTF-8 text contains, and key codes that are no character, give no event at
// all, and the character after them is kept.
TEST(TerminalDecoder, MalformedUtf8AndCodesOfNoCharacterGiveNoEvent) {
  const std::string malformed[] = {
      "\xf5\x80\x80\x80",  // lead bytes F5h to F7h would start values past U+10FFFF
      "\xf6\x80\x80\x80", "\xf7\xbf\xbf\xbf",
      "\xf4\x90\x80\x80",  // U+110000
      "\xed\xa0\x80",      // a surrogate
      "\xc1\xbf",          // overlong
      "\xe0\x9f\xbf",      // overlong
      "\xf0\x8f\xbf\xbf",  // overlong
      "\x1b[55296u",       // kitty: the first surrogate
      "\x1b[57343;3u",     // kitty: the last surrogate, with Alt
      "\x1b[97:56000;2u",  // kitty: a surrogate as the shifted key
      "\x1b[27;1;55555~",  // modifyOtherKeys: a surrogate
  };
  for (const auto& bytes : malformed) {
    TerminalDecoder p;
    std::vector<InputEvent> out;
    p.feed(bytes + "a", out);
    p.expire(out);
    ASSERT_EQ(out.size(), 1u) << testing::PrintToString(bytes);
    EXPECT_EQ(out[0].key, (KeyPress{Key::Char, U'a', 0})) << testing::PrintToString(bytes);
  }
  TerminalDecoder p;
  std::vector<InputEvent> out;
  p.feed("\xf4\x8f\xbf\xbf\xef\xbf\xbd", out);  // the highest value and U+FFFD are fine
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].key.ch, U'\U0010FFFF');
  EXPECT_EQ(out[1].key.ch, U'\uFFFD');
}

// Bytes from a file or a pipe: a line feed ends a line, carriage returns are dropped; keys
// and sequences are read as from a terminal.
TEST(TerminalDecoder, LineInputTakesLineFeedsAsEnter) {
  TerminalDecoder p(true);
  std::vector<InputEvent> out;
  p.feed("ab\r\nc\n\x1b[1;5A\x1b", out);
  p.expire(out);
  EXPECT_EQ(wordsOf(out),
            (std::vector<std::uint16_t>{0x1E61, 0x3062, 0x1C0D, 0x2E63, 0x1C0D, 0x8D00, 0x011B}));
}

// The word of a code page 437 character typed as it stands, as the test machine's key names
// and the tools' typed text use it.
TEST(KeyWordOfChar, ControlCharactersAreTheirKeys) {
  const std::pair<std::uint8_t, std::uint16_t> cases[] = {
      {'\r', 0x1C0D}, {0x1B, 0x011B}, {'\t', 0x0F09}, {'\b', 0x0E08}, {0x03, 0x2E03},
      {'y', 0x1579},  {'N', 0x314E},  {' ', 0x3920},  {'~', 0x297E},  {0x82, 0x0082},
  };
  for (auto [ch, word] : cases) EXPECT_EQ(keyWordOfChar(ch), word) << int{ch};
}

TEST(TerminalDecoder, HoldsAnEscUntilTheDelayPasses) {
  TerminalDecoder p;
  std::vector<InputEvent> out;
  p.feed("\x1b", out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(p.pending());
  p.feed("[", out);  // still a possible sequence
  EXPECT_TRUE(out.empty());
  p.feed("1;5", out);
  EXPECT_TRUE(out.empty());
  p.feed("C", out);
  ASSERT_EQ(wordsOf(out), std::vector<std::uint16_t>{0x7400});
  EXPECT_FALSE(p.pending());
}

TEST(TerminalDecoder, AnEscWithATruncatedSequenceIsDroppedAtExpiry) {
  TerminalDecoder p;
  std::vector<InputEvent> out;
  p.feed("\x1b[1;", out);
  p.expire(out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(p.pending());
  p.feed("b", out);
  EXPECT_EQ(wordsOf(out), std::vector<std::uint16_t>{0x3062});
}

struct MouseCase {
  const char* name;
  std::string bytes;
  std::vector<MouseReport> reports;
};

void PrintTo(const MouseCase& c, std::ostream* os) {
  *os << c.name;
}

class MouseReports : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseReports, WholeAndSplit) {
  const auto& c = GetParam();
  for (bool bytewise : {false, true}) {
    TerminalDecoder p;
    std::vector<InputEvent> out;
    if (bytewise)
      for (char ch : c.bytes) p.feed(std::string(1, ch), out);
    else
      p.feed(c.bytes, out);
    std::vector<MouseReport> got;
    for (const auto& e : out) {
      ASSERT_EQ(e.type, InputEvent::MouseEvent) << c.name;
      got.push_back(e.mouse);
    }
    EXPECT_EQ(got, c.reports) << c.name << (bytewise ? " (byte by byte)" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, MouseReports,
    ::testing::Values(
        MouseCase{"sgr left click",
                  "\x1b[<0;10;5M\x1b[<0;10;5m",
                  {{MouseReport::Press, 0, 9, 4}, {MouseReport::Release, 0, 9, 4}}},
        MouseCase{"sgr chord left then right",
                  "\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<0;1;1m",
                  {{MouseReport::Press, 0, 0, 0},
                   {MouseReport::Press, 2, 0, 0},
                   {MouseReport::Release, 2, 0, 0},
                   {MouseReport::Release, 0, 0, 0}}},
        MouseCase{"sgr centre", "\x1b[<1;80;25M", {{MouseReport::Press, 1, 79, 24}}},
        MouseCase{"sgr drag", "\x1b[<32;40;12M", {{MouseReport::Motion, 0, 39, 11}}},
        MouseCase{"sgr wheel", "\x1b[<64;3;3M", {{MouseReport::Wheel, 0, 2, 2}}},
        // Any-event tracking: motion with no button down says button -1 (code 3 + 32).
        MouseCase{
            "sgr motion without button", "\x1b[<35;12;7M", {{MouseReport::Motion, -1, 11, 6}}},
        MouseCase{"sgr motion with left held, released, then hover",
                  "\x1b[<0;2;2M\x1b[<32;3;2M\x1b[<0;3;2m\x1b[<35;4;2M",
                  {{MouseReport::Press, 0, 1, 1},
                   {MouseReport::Motion, 0, 2, 1},
                   {MouseReport::Release, 0, 2, 1},
                   {MouseReport::Motion, -1, 3, 1}}},
        MouseCase{"sgr motion with right held and ctrl",
                  "\x1b[<50;7;8M",
                  {{MouseReport::Motion, 2, 6, 7}}},
        // The wheel and the extra buttons are never presses; their motion is only motion.
        MouseCase{"sgr wheel down and with ctrl",
                  "\x1b[<65;3;3M\x1b[<80;3;3M",
                  {{MouseReport::Wheel, 1, 2, 2}, {MouseReport::Wheel, 0, 2, 2}}},
        MouseCase{"sgr wheel with motion bit", "\x1b[<96;5;5M", {{MouseReport::Motion, -1, 4, 4}}},
        MouseCase{"sgr extra buttons ignored", "\x1b[<128;3;3M\x1b[<129;3;3m", {}},
        MouseCase{"x10 motion without button", "\x1b[MC++", {{MouseReport::Motion, -1, 10, 10}}},
        MouseCase{"x10 wheel up", "\x1b[M`++", {{MouseReport::Wheel, 0, 10, 10}}},
        MouseCase{"sgr with modifier", "\x1b[<16;2;2M", {{MouseReport::Press, 0, 1, 1}}},
        MouseCase{"x10 press and release",
                  "\x1b[M !!\x1b[M#!!",
                  {{MouseReport::Press, 0, 0, 0}, {MouseReport::Release, -1, 0, 0}}},
        MouseCase{"x10 right at 80,25", "\x1b[M\"p9", {{MouseReport::Press, 2, 79, 24}}},
        // Cells before the first row or column and button bytes below 20h come from no
        // terminal: dropped, and what follows is still read.
        MouseCase{
            "x10 column byte below 21h", "\x1b[M  !\x1b[M !!", {{MouseReport::Press, 0, 0, 0}}},
        MouseCase{"x10 row byte below 21h", "\x1b[M !\x10", {}},
        MouseCase{"x10 button byte below 20h", "\x1b[M\x1f!!", {}},
        MouseCase{"sgr column 0", "\x1b[<0;0;5M\x1b[<0;3;0m", {}}),
    [](const auto& p) {
      std::string n = p.param.name;
      for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// A burst of motion in one read moves the mouse once, to where it ended; presses, releases
// and keys keep their places, so a run is never merged across them.
TEST(TerminalDecoder, CoalescesRunsOfMotionToTheirLastReport) {
  TerminalDecoder p;
  std::vector<InputEvent> events;
  p.feed(
      "\x1b[<35;1;1M\x1b[<35;2;1Ma"
      "\x1b[<35;3;1M\x1b[<35;4;1M\x1b[<0;4;1M"
      "\x1b[<32;5;1M\x1b[<32;6;1M\x1b[<35;7;1M"
      "\x1b[<64;7;1M\x1b[<35;8;1M",
      events);
  coalesceMotion(events);
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0].mouse, (MouseReport{MouseReport::Motion, -1, 1, 0}));
  EXPECT_EQ(events[1].type, InputEvent::KeyEvent);
  EXPECT_EQ(events[1].key.ch, U'a');
  EXPECT_EQ(events[2].mouse, (MouseReport{MouseReport::Motion, -1, 3, 0}));
  EXPECT_EQ(events[3].mouse, (MouseReport{MouseReport::Press, 0, 3, 0}));
  EXPECT_EQ(events[4].mouse, (MouseReport{MouseReport::Motion, -1, 6, 0}));
  EXPECT_EQ(events[5].mouse, (MouseReport{MouseReport::Wheel, 0, 6, 0}));
  EXPECT_EQ(events[6].mouse, (MouseReport{MouseReport::Motion, -1, 7, 0}));
}

}  // namespace
}  // namespace qz::input
