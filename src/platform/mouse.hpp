#pragma once
// The mouse driver (interrupt 33h) of the virtual PC: reset, show/hide with a plain shown
// flag, position in pixels (8 x 8 per text cell), mouse window, the software text cursor
// applied to the cell in video memory through the screen and cursor masks, and the event
// handler called with its mask.

#include <cstdint>
#include <functional>

#include "platform/video.hpp"

namespace qz::platform {

class MouseDriver {
 public:
  // Event mask bits as the driver reports them.
  enum : std::uint16_t {
    kMoved = 0x01,
    kLeftDown = 0x02,
    kLeftUp = 0x04,
    kRightDown = 0x08,
    kRightUp = 0x10,
    kCentreDown = 0x20,
    kCentreUp = 0x40
  };
  using Handler = std::function<void(std::uint16_t events, std::uint16_t buttons, int px, int py)>;

  MouseDriver(VideoMemory& video, bool installed);

  bool installed() const { return installed_; }  // interrupt 33h vector is not zero
  // Function 00h: 0xFFFF when a driver answers, else 0. Hides the cursor, centres it,
  // resets window, text cursor masks and handler.
  std::uint16_t reset();
  void show();  // function 01h
  void hide();  // function 02h
  bool shown() const { return shown_; }
  // Function 03h.
  std::uint16_t buttons() const { return buttons_; }
  int pixelX() const { return x_; }
  int pixelY() const { return y_; }
  // Function 04h (clipped to the window).
  void setPosition(int px, int py);
  // Functions 07h and 08h.
  void setWindow(int minX, int minY, int maxX, int maxY);
  // Function 0Ah, software text cursor.
  void setTextCursor(std::uint16_t screenMask, std::uint16_t cursorMask);
  // Function 0Ch: handler with mask; mask 0 or an empty handler removes it.
  void setEventHandler(std::uint16_t mask, Handler handler);

  // Host side: the user moved the mouse or changed its buttons (bit 0 left, 1 right,
  // 2 centre). Updates the cursor in video memory and calls the handler.
  void hostMove(int px, int py);
  void hostButtons(std::uint16_t buttons);

  // The driver keeps the cell under its cursor; call when video memory was replaced as a
  // whole while the cursor is hidden (nothing to do) or shown (takes the cell again).
  void refreshUnderCursor();

 private:
  void drawCursor();
  void eraseCursor();
  void notify(std::uint16_t events);

  VideoMemory& video_;
  bool installed_;
  bool shown_ = false;
  int x_ = 320, y_ = 96;
  int minX_ = 0, minY_ = 0, maxX_ = 639, maxY_ = 199;
  std::uint16_t buttons_ = 0;
  std::uint16_t screenMask_ = 0x77FF, cursorMask_ = 0x7700;
  std::uint16_t handlerMask_ = 0;
  Handler handler_;
  bool cursorDrawn_ = false;
  int drawnCol_ = 0, drawnRow_ = 0;
  std::uint16_t savedCell_ = 0;
};

}  // namespace qz::platform
