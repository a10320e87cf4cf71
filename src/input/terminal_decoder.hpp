#pragma once
// Turns the bytes a terminal sends into key presses and mouse reports. Understands the
// legacy xterm CSI and SS3 forms with modifiers, rxvt, PuTTY and Linux-console function
// keys, xterm's modifyOtherKeys, the kitty keyboard protocol, SGR (1006) and X10 mouse
// reports, and UTF-8 text. A sequence split across reads is kept until it completes (one
// that grows past a limit without ending is dropped up to its end); an Esc
// that nothing follows is a lone Esc only once the caller says the Esc delay has passed.
// What no terminal sends is dropped: malformed UTF-8 (overlong forms, lead bytes past
// F4h, surrogates) and mouse reports of cells before the screen's first row or column.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/key_event.hpp"

namespace qz::input {

class TerminalDecoder {
 public:
  // lineInput: the bytes come from a file or a pipe, not a terminal in raw mode; a line
  // feed then ends a line (Enter) and carriage returns are dropped.
  explicit TerminalDecoder(bool lineInput = false) : lineInput_(lineInput) {}
  // Adds bytes; complete events are appended to out.
  void feed(std::string_view bytes, std::vector<InputEvent>& out);
  // Bytes are held back that may still become a longer sequence (an Esc, a started CSI).
  bool pending() const { return !buffer_.empty(); }
  // Nothing more arrived within the Esc delay: what is held back is taken as typed (a lone
  // Esc, Esc + character as Alt+character; a broken sequence is dropped).
  void expire(std::vector<InputEvent>& out);

 private:
  void drain(bool expired, std::vector<InputEvent>& out);
  bool lineInput_;
  std::string buffer_;
  // Not 0: the rest of an overlong sequence is being dropped ('[' CSI, 'O' SS3).
  char overlong_ = 0;
};

// The key an ASCII byte sends on its own: a control byte as the key that sends it (0Dh
// Enter, 1Bh Esc, 7Fh Backspace, 01h Ctrl+A), any other byte as that character.
KeyPress keyOfByte(std::uint8_t ascii);

// Collapses every run of consecutive motion reports into its last one, in place. Pointer
// motion can arrive in bursts (any-event tracking reports each cell crossed); only where
// the pointer ended matters, and the presses, releases and keys between runs keep their
// order and positions.
void coalesceMotion(std::vector<InputEvent>& events);

}  // namespace qz::input
