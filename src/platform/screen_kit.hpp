#pragma once
// The text-screen kit over video memory: a text window, the cursor relative to it, the
// text colour, text output with line ends, wrapping and scrolling inside the window,
// clear screen, fast writes and reads of cells, attribute changes, line input with echo.
// Coordinates are 1-based. Keys and delays go through the machine.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/video.hpp"

namespace qz::platform {

class Machine;

struct TextWindow {
  int left = 1, top = 1, right = 80, bottom = 25;
};

class ScreenKit {
 public:
  ScreenKit(Machine& pc, VideoMemory& video);

  // Window (absolute corners); an invalid window is ignored. Moves the cursor home.
  void window(int left, int top, int right, int bottom);
  TextWindow currentWindow() const { return win_; }
  // Sets the window without moving the cursor (used when restoring a saved screen).
  void setWindowRaw(const TextWindow& w) { win_ = w; }

  // Cursor relative to the window.
  void gotoXY(int col, int row);
  int whereX() const;
  int whereY() const;

  std::uint8_t textAttr = 0x07;
  void textColor(int fg) { textAttr = static_cast<std::uint8_t>((textAttr & 0xF0) | (fg & 0x0F)); }
  void textBackground(int bg) {
    textAttr = static_cast<std::uint8_t>((textAttr & 0x0F) | ((bg & 0x0F) << 4));
  }

  // Text output at the cursor in textAttr. CR, LF, BS and BEL act as on a console; the
  // cursor wraps at the window's right edge and the window scrolls at its bottom.
  void write(std::string_view text);
  void writeLn(std::string_view text = {});
  void clrScr();  // the window, in textAttr; cursor home
  void clrEol();

  // Fast cell access (absolute coordinates, clipped to the screen).
  void fastWrite(int col, int row, std::string_view text, std::uint8_t attr);
  std::uint16_t readCell(int col, int row) const;  // character high byte, attribute low byte
  void changeAttr(int col, int row, int count, std::uint8_t attr);

  // Line input from the keyboard with echo at the cursor, Backspace editing, Enter ends.
  std::string readLine(std::size_t maxLength = 255);

  // Re-reads the video state after a child program ran (window back to the full screen
  // as the child may have left it; text attribute kept).
  void reinitAfterChild();

 private:
  void newLine();
  void scrollUp();

  Machine& pc_;
  VideoMemory& video_;
  TextWindow win_;
};

}  // namespace qz::platform
