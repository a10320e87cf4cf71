#pragma once
// Brings a terminal from the frame it shows to the next one with as few bytes as it can:
// only the cells that changed, the shortest cursor moves between them, an SGR sequence
// only where the style changes. A terminal smaller than the PC's screen gets a short
// notice instead, and the screen comes back (repainted whole) once it is large enough.
// The screen sits at the terminal's top-left corner.

#include <optional>
#include <string>

#include "host/frame.hpp"
#include "host/terminal_style.hpp"

namespace qz::host {

class FrameWriter {
 public:
  explicit FrameWriter(ColourDepth depth = ColourDepth::Sixteen) : depth_(depth) {}

  ColourDepth depth() const { return depth_; }
  // The terminal's size in cells; a change repaints everything.
  void setTerminalSize(int cols, int rows);
  bool fits(const Frame& frame) const {
    return termCols_ >= Frame::kCols && termRows_ >= frame.rows;
  }
  // The terminal's content is unknown (resize, return from a stop): repaint everything.
  void invalidate();

  // The bytes that take the terminal to `next`; empty when it already shows it.
  std::string render(const Frame& next);

  // Rows 1 to lastRow of a frame for the terminal's normal screen: each row in its colours
  // with the trailing blank cells left out, ending in CR LF and the default style.
  static std::string rowsForNormalScreen(const Frame& frame, int lastRow, ColourDepth depth);

 private:
  std::string moveTo(int col, int row) const;
  std::string notice(const Frame& next) const;

  ColourDepth depth_;
  int termCols_ = Frame::kCols;
  int termRows_ = 25;
  std::optional<Frame> shown_;  // what the terminal shows, when it shows the screen
  bool noticeShown_ = false;
  // What is known of the terminal: cursor position (0 = unknown), style, cursor shown.
  int curCol_ = 0, curRow_ = 0;
  std::optional<TermStyle> style_;
  std::optional<bool> cursorShown_;
};

}  // namespace qz::host
