// The frame diff: what the writer sends, fed to a terminal emulator (libvterm), must give
// exactly the frame's cells, attributes and cursor; and it must stay small.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include <vterm.h>

#include "host/frame.hpp"
#include "host/frame_writer.hpp"
#include "host/glyphs.hpp"
#include "host/vterm_cells.hpp"
#include "platform/cp437.hpp"

namespace qz::host {
namespace {

// A terminal emulator standing in for the user's terminal.
class Emulator {
 public:
  Emulator(int rows, int cols) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<Emulator*>(user)->cursorVisible = val->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  void write(const std::string& s) { vterm_input_write(vt_, s.data(), s.size()); }
  void resize(int rows, int cols) { vterm_set_size(vt_, rows, cols); }

  // The cell as the PC's screen would hold it (code 0 shows as a blank).
  DosCell cell(int col, int row, bool customGlyphs) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    DosCell d = dosCellOf(c, screen_);
    if (customGlyphs && c.chars[0] == kKeyGlyph) d.ch = 0x11;
    if (customGlyphs && c.chars[0] == kCheckGlyph) d.ch = 0x12;
    return d;
  }
  std::string rowText(int row, int cols) const {
    std::string out;
    for (int col = 1; col <= cols; ++col) {
      VTermScreenCell c;
      vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
      platform::appendUtf8(out, c.chars[0] ? c.chars[0] : U' ');
    }
    return out;
  }
  VTermPos cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }
  bool cursorVisible = true;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

void expectShows(const Emulator& term, const Frame& f, const std::string& context) {
  int bad = 0;
  for (int row = 1; row <= f.rows; ++row)
    for (int col = 1; col <= Frame::kCols; ++col) {
      std::uint16_t cell = f.at(col, row);
      std::uint8_t ch = Frame::charOf(cell) == 0 ? ' ' : Frame::charOf(cell);
      DosCell want{ch, Frame::attrOf(cell)};
      DosCell got = term.cell(col, row, f.customGlyphs);
      if (got != want && ++bad <= 5)
        ADD_FAILURE() << context << ": cell " << col << "," << row << " shows " << int(got.ch)
                      << "/" << std::hex << int(got.attr) << " instead of " << std::dec
                      << int(want.ch) << "/" << std::hex << int(want.attr);
    }
  EXPECT_EQ(term.cursorVisible, f.cursorVisible) << context;
  if (f.cursorVisible) {
    EXPECT_EQ(term.cursor().row, f.cursorRow - 1) << context;
    EXPECT_EQ(term.cursor().col, f.cursorCol - 1) << context;
  }
}

Frame blankFrame() {
  Frame f;
  for (auto& c : f.cells) c = 0x0720;
  return f;
}

TEST(FrameWriter, RandomChangesAlwaysShowTheFrame) {
  std::mt19937 rng(20240601);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Emulator term(25, 80);
  FrameWriter writer;
  Frame f = blankFrame();
  term.write(writer.render(f));
  expectShows(term, f, "first frame");

  for (int step = 0; step < 400; ++step) {
    switch (rnd(0, 6)) {
      case 0:  // a few single cells anywhere, any code and attribute
        for (int n = rnd(1, 5); n > 0; --n)
          f.at(rnd(1, 80), rnd(1, 25)) = static_cast<std::uint16_t>(rnd(0, 0xFFFF));
        break;
      case 1: {  // a run of text in one attribute, as a screen write makes
        int row = rnd(1, 25), col = rnd(1, 80), len = rnd(1, 80);
        auto attr = static_cast<std::uint16_t>(rnd(0, 255) << 8);
        for (int c = col; c < col + len && c <= 80; ++c)
          f.at(c, row) = static_cast<std::uint16_t>(attr | rnd(0x20, 0x7E));
        break;
      }
      case 2:  // an attribute bar moved along a row, as a menu selection does
        for (int c = 1; c <= 80; ++c)
          f.at(c, 2) = static_cast<std::uint16_t>((c >= 20 && c < 40 ? 0x7000 : 0x1F00) |
                                                  (f.at(c, 2) & 0xFF));
        break;
      case 3:  // cursor moves and shows or hides
        f.cursorCol = rnd(1, 80);
        f.cursorRow = rnd(1, 25);
        f.cursorVisible = rnd(0, 1);
        break;
      case 4:  // the user glyphs come and go under cells holding 11h and 12h
        f.at(rnd(1, 80), rnd(1, 25)) = static_cast<std::uint16_t>(0x0E00 | rnd(0x11, 0x12));
        f.customGlyphs = !f.customGlyphs;
        break;
      case 5:  // the bottom-right cell, which must never scroll the terminal
        f.at(80, 25) = static_cast<std::uint16_t>(rnd(0, 0xFFFF));
        f.at(79, 25) = static_cast<std::uint16_t>(rnd(0, 0xFFFF));
        break;
      case 6:  // a whole new screen
        for (auto& c : f.cells) c = static_cast<std::uint16_t>(rnd(0, 0xFFFF));
        break;
    }
    term.write(writer.render(f));
    expectShows(term, f, "step " + std::to_string(step));
    if (HasFailure()) return;
  }
}

TEST(FrameWriter, SendsLittleForSmallChanges) {
  Emulator term(25, 80);
  FrameWriter writer;
  Frame f = blankFrame();
  std::string first = writer.render(f);
  term.write(first);
  EXPECT_EQ(writer.render(f), "") << "an unchanged frame sends nothing";

  f.at(40, 12) = 0x1F41;  // one cell
  std::string one = writer.render(f);
  term.write(one);
  EXPECT_LE(one.size(), 30u) << one;

  f.at(41, 12) = 0x1F42;  // the next cell, same attribute: no move, no SGR
  std::string next = writer.render(f);
  term.write(next);
  EXPECT_LE(next.size(), 20u);

  for (int c = 10; c <= 20; ++c) f.at(c, 5) = 0x1F58;  // a run: one move, one SGR
  f.at(30, 5) = 0x1F59;                                // a gap: a short cursor move
  std::string run = writer.render(f);
  term.write(run);
  EXPECT_LE(run.size(), 11u + 30u);
  expectShows(term, f, "small changes");

  // A whole repaint for comparison is far bigger.
  FrameWriter fresh;
  EXPECT_GT(fresh.render(f).size(), 2000u);
}

TEST(FrameWriter, LargerTerminalShowsTheScreenTopLeft) {
  Emulator term(30, 100);
  FrameWriter writer;
  writer.setTerminalSize(100, 30);
  Frame f = blankFrame();
  f.at(80, 25) = 0x4E5A;
  f.at(1, 1) = 0x2F41;
  term.write(writer.render(f));
  expectShows(term, f, "in a 100 x 30 terminal");
  EXPECT_EQ(term.rowText(26, 100), std::string(100, ' '));
}

TEST(FrameWriter, SmallTerminalGetsANoticeAndResumesWhenResized) {
  Emulator term(20, 70);
  FrameWriter writer;
  writer.setTerminalSize(70, 20);
  Frame f = blankFrame();
  f.at(5, 5) = 0x1F51;
  std::string notice = writer.render(f);
  term.write(notice);
  std::string text;
  for (int r = 1; r <= 3; ++r) text += term.rowText(r, 70) + "\n";
  EXPECT_NE(text.find("70 x 20"), std::string::npos) << text;
  EXPECT_NE(text.find("80 x 25"), std::string::npos) << text;
  f.at(6, 5) = 0x1F52;
  EXPECT_EQ(writer.render(f), "") << "the notice stays while the size stays";

  term.resize(25, 80);
  writer.setTerminalSize(80, 25);
  term.write(writer.render(f));
  expectShows(term, f, "after the resize");
}

TEST(FrameWriter, InvalidateRepaintsEverything) {
  Emulator term(25, 80);
  FrameWriter writer;
  Frame f = blankFrame();
  f.at(10, 10) = 0x3E2A;
  term.write(writer.render(f));
  term.write("\x1b[2J\x1b[H garbage");  // the terminal lost its content (a stop, a resize)
  writer.invalidate();
  term.write(writer.render(f));
  expectShows(term, f, "after invalidate");
}

TEST(FrameWriter, RowsForTheNormalScreen) {
  Frame f = blankFrame();
  for (int c = 1; c <= 80; ++c) f.at(c, 1) = 0x19DF;  // a light blue on blue bar
  for (int c = 1; c <= 80; ++c) f.at(c, 2) = 0x1F20;  // white on blue
  const char* thanks = "Thank you";
  for (int i = 0; thanks[i]; ++i) f.at(6 + i, 2) = static_cast<std::uint16_t>(0x1F00 | thanks[i]);
  f.at(1, 3) = 0x0741;  // "A" and then blanks on black: the blanks are left out
  std::string out = FrameWriter::rowsForNormalScreen(f, 3, ColourDepth::Sixteen);

  Emulator term(25, 80);
  term.write(out);
  EXPECT_EQ(term.cell(1, 1, false), (DosCell{0xDF, 0x19}));
  EXPECT_EQ(term.cell(80, 1, false), (DosCell{0xDF, 0x19}));
  EXPECT_EQ(term.cell(6, 2, false), (DosCell{'T', 0x1F}));
  EXPECT_EQ(term.cell(80, 2, false).attr, 0x1F) << "blue blanks stay";
  EXPECT_EQ(term.cell(1, 3, false), (DosCell{'A', 0x07}));
  EXPECT_EQ(term.cursor().row, 3) << "each row ends with CR LF";
  EXPECT_EQ(term.cursor().col, 0);
  EXPECT_EQ(out.substr(out.size() - 6), "\x1b[0m\r\n") << "ends in the default style";
  EXPECT_EQ(out.find("\x1b[0;37;40mA\x1b[0m\r\n") != std::string::npos, true);
  EXPECT_EQ(FrameWriter::rowsForNormalScreen(f, 0, ColourDepth::Sixteen), "");
}

}  // namespace
}  // namespace qz::host
