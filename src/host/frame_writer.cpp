/*
 * Turns successive Frames into terminal output. render compares the next frame with the one last
 * sent (shown_) and writes only the cells that changed. It uses moveTo for the shortest cursor
 * move from the tracked position and sgrTransition for style changes. The tracked cursor, style
 * and visibility let it skip redundant bytes. invalidate clears that knowledge, so the next render
 * repaints whole. A terminal that is too small gets the notice once, until it fits.
 * rowsForNormalScreen keeps no state.
 */
#include "host/frame_writer.hpp"

#include <vector>

#include "host/glyphs.hpp"

namespace qz::host {
namespace {

// Builds ESC [ n final. With omitOne a count of 1 is dropped, since a missing count means 1:
// csi(1,'B') gives ESC[B and csi(3,'B') gives ESC[3B.
std::string csi(int n, char final, bool omitOne = true) {
  std::string s = "\x1b[";
  if (!(omitOne && n == 1)) s += std::to_string(n);
  s += final;
  return s;
}

// Absolute move with the row first. Column 1 and the home position leave out their defaults: (1,5)
// gives ESC[5H and (7,5) gives ESC[5;7H.
std::string cup(int col, int row) {
  if (col == 1 && row == 1) return "\x1b[H";
  std::string s = "\x1b[" + std::to_string(row);
  if (col != 1) s += ";" + std::to_string(col);
  s += 'H';
  return s;
}

// Cells whose glyph depends on whether the user glyphs are loaded.
bool glyphDependent(std::uint16_t cell) {
  auto c = Frame::charOf(cell);
  return c == 0x11 || c == 0x12;
}

// These codes draw as empty, so they count as blank when trailing cells of a row are trimmed.
bool blankCell(std::uint16_t cell) {
  auto c = Frame::charOf(cell);
  return c == 0 || c == ' ' || c == 0xFF;
}

}  // namespace

void FrameWriter::setTerminalSize(int cols, int rows) {
  // An unchanged size keeps what is known of the terminal; any change forgets all of it.
  if (cols == termCols_ && rows == termRows_) return;
  termCols_ = cols;
  termRows_ = rows;
  invalidate();
}

void FrameWriter::invalidate() {
  shown_.reset();
  noticeShown_ = false;
  // 0 marks the position unknown, which makes moveTo use the absolute move.
  curCol_ = curRow_ = 0;
  style_.reset();
  cursorShown_.reset();
}

std::string FrameWriter::moveTo(int col, int row) const {
  std::string best = cup(col, row);
  // With no known position, only the absolute move can be relied on.
  if (curRow_ == 0) return best;
  // Vertical part, then horizontal part; LF moves straight down (no output processing).
  std::vector<std::string> vertical;
  int dy = row - curRow_;
  if (dy == 0) vertical.emplace_back();
  if (dy > 0) {
    vertical.push_back(csi(dy, 'B'));
    // Line feeds are offered only where they can be shorter. For dy 3, three LFs (3 bytes) beat
    // ESC[3B (4 bytes); from 4 on they never win.
    if (dy <= 3) vertical.push_back(std::string(static_cast<std::size_t>(dy), '\n'));
  }
  if (dy < 0) vertical.push_back(csi(-dy, 'A'));
  std::vector<std::string> horizontal;
  int dx = col - curCol_;
  if (dx == 0) horizontal.emplace_back();
  if (dx > 0) horizontal.push_back(csi(dx, 'C'));
  if (dx < 0) horizontal.push_back(csi(-dx, 'D'));
  // CR and then a move right works whatever the current column is; for column 1 it is CR alone.
  horizontal.push_back(col == 1 ? "\r" : "\r" + csi(col - 1, 'C'));
  // Every vertical and horizontal pair is tried, and a pair wins only when strictly shorter than
  // the absolute move. From (10,5) to (12,5), ESC[2C (4 bytes) beats ESC[5;12H (7 bytes).
  for (const auto& v : vertical)
    for (const auto& h : horizontal)
      if (v.size() + h.size() < best.size()) best = v + h;
  return best;
}

// Resets the style, clears the screen and word-wraps the message to the terminal width. Words
// longer than a row are cut, and output stops after the last row.
std::string FrameWriter::notice(const Frame& next) const {
  std::string text = "The terminal is " + std::to_string(termCols_) + " x " +
                     std::to_string(termRows_) + "; QZ needs " + std::to_string(Frame::kCols) +
                     " x " + std::to_string(next.rows) + ". Please make it larger.";
  std::string out = "\x1b[0m\x1b[2J\x1b[H";
  // A width below 1 is taken as 1.
  int width = termCols_ > 0 ? termCols_ : 1;
  int col = 0, row = 1;
  std::size_t pos = 0;
  while (pos < text.size() && row <= termRows_) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    if (static_cast<int>(word.size()) > width) word.resize(static_cast<std::size_t>(width));
    // A word that would pass the right edge starts a new row: at width 10 and col 7, a 3-byte word
    // needs 7+1+3 = 11 columns.
    if (col > 0 && col + 1 + static_cast<int>(word.size()) > width) {
      if (++row > termRows_) break;
      out += "\r\n";
      col = 0;
    }
    if (col > 0) {
      out += ' ';
      ++col;
    }
    out += word;
    col += static_cast<int>(word.size());
    pos = end + 1;
  }
  return out;
}

std::string FrameWriter::render(const Frame& next) {
  std::string out;
  // Only the first frame that doesn't fit sends the notice; later ones send nothing.
  if (!fits(next)) {
    if (noticeShown_) return out;
    // Forgetting shown_ makes the first frame that fits again repaint whole.
    invalidate();
    noticeShown_ = true;
    return "\x1b[?25l" + notice(next);
  }
  // A change of row count or of monochrome affects every cell, so the screen is cleared and
  // everything redrawn.
  bool full = !shown_ || shown_->rows != next.rows || shown_->monochrome != next.monochrome;
  if (full) {
    noticeShown_ = false;
    out += "\x1b[0m\x1b[2J";
    style_.reset();
    curCol_ = curRow_ = 0;
  }
  // Loading or unloading the user glyphs changes how codes 11h and 12h draw, even though their
  // cells are unchanged.
  bool glyphsChanged = !full && shown_->customGlyphs != next.customGlyphs;

  std::string cells;
  for (int row = 1; row <= next.rows; ++row) {
    for (int col = 1; col <= Frame::kCols; ++col) {
      std::uint16_t cell = next.at(col, row);
      bool changed =
          full || shown_->at(col, row) != cell || (glyphsChanged && glyphDependent(cell));
      if (!changed) continue;
      if (curRow_ != row || curCol_ != col) {
        std::string move = moveTo(col, row);
        // Rewriting a short stretch of unchanged cells in the current style can be
        // shorter than a move over them.
        if (curRow_ == row && curCol_ > 0 && curCol_ < col && style_) {
          std::string span;
          for (int c = curCol_; c < col && span.size() < move.size(); ++c) {
            std::uint16_t same = next.at(c, row);
            if (styleFor(Frame::attrOf(same), next.monochrome, depth_) != *style_) {
              span.assign(move.size(), ' ');  // not usable: keep the move
              break;
            }
            span += glyphFor(Frame::charOf(same), next.customGlyphs);
          }
          if (span.size() < move.size()) move = span;
        }
        cells += move;
      }
      TermStyle style = styleFor(Frame::attrOf(cell), next.monochrome, depth_);
      // Gets the last known style so that only the difference is sent.
      cells += sgrTransition(style_, style);
      style_ = style;
      cells += glyphFor(Frame::charOf(cell), next.customGlyphs);
      curRow_ = row;
      // After the last column the cursor's place depends on the terminal's wrap rules.
      curCol_ = col < Frame::kCols ? col + 1 : 0;
      // Both coordinates are forgotten, so the next move is absolute.
      if (curCol_ == 0) curRow_ = 0;
    }
  }

  bool wantCursor = next.cursorVisible && next.cursorCol >= 1 && next.cursorCol <= Frame::kCols &&
                    next.cursorRow >= 1 && next.cursorRow <= next.rows;
  // An unknown cursor state counts as shown, so the cursor is hidden before drawing.
  if (!cells.empty() && cursorShown_.value_or(true)) {
    out += "\x1b[?25l";  // no cursor flickering over the cells being drawn
    cursorShown_ = false;
  }
  out += cells;
  if (wantCursor) {
    if (curCol_ != next.cursorCol || curRow_ != next.cursorRow) {
      out += moveTo(next.cursorCol, next.cursorRow);
      curCol_ = next.cursorCol;
      curRow_ = next.cursorRow;
    }
    // Also true while the state is unknown, so the cursor is shown explicitly.
    if (cursorShown_ != true) {
      out += "\x1b[?25h";
      cursorShown_ = true;
    }
  } else if (cursorShown_ != false) {
    out += "\x1b[?25l";
    cursorShown_ = false;
  }
  shown_ = next;
  return out;
}

// Each row starts with no known style. Trailing cells that are blank on a black background (SGR
// 40) without underline are dropped. A row that set a style resets to the default before CR LF.
std::string FrameWriter::rowsForNormalScreen(const Frame& frame, int lastRow, ColourDepth depth) {
  std::string out;
  // lastRow is clamped to the frame's rows; 0 or less writes nothing.
  if (lastRow > frame.rows) lastRow = frame.rows;
  for (int row = 1; row <= lastRow; ++row) {
    int end = Frame::kCols;
    while (end >= 1) {
      std::uint16_t cell = frame.at(end, row);
      TermStyle s = styleFor(Frame::attrOf(cell), frame.monochrome, depth);
      if (!(blankCell(cell) && (s.bg == 40) && !s.underline)) break;
      --end;
    }
    std::optional<TermStyle> style;
    for (int col = 1; col <= end; ++col) {
      std::uint16_t cell = frame.at(col, row);
      TermStyle s = styleFor(Frame::attrOf(cell), frame.monochrome, depth);
      out += sgrTransition(style, s);
      style = s;
      out += glyphFor(Frame::charOf(cell), frame.customGlyphs);
    }
    out += style ? "\x1b[0m\r\n" : "\r\n";
  }
  return out;
}

}  // namespace qz::host
