#pragma once
// Turns the bytes a terminal sends into key presses and mouse reports. Understands the
// legacy xterm CSI and SS3 forms with modifiers, rxvt, PuTTY and Linux-console function
// keys, xterm's modifyOtherKeys, the kitty keyboard protocol, SGR (1006) and X10 mouse
// reports, and UTF-8 text. A sequence split across reads is kept until it completes; an Esc
// that nothing follows is a lone Esc only once the caller says the Esc delay has passed.

#include <string>
#include <string_view>
#include <vector>

#include "host/input_event.hpp"

namespace qz::host {

class InputParser {
 public:
  // Adds bytes read from the terminal; complete events are appended to out.
  void feed(std::string_view bytes, std::vector<InputEvent>& out);
  // Bytes are held back that may still become a longer sequence (an Esc, a started CSI).
  bool pending() const { return !buffer_.empty(); }
  // Nothing more arrived within the Esc delay: what is held back is taken as typed (a lone
  // Esc, Esc + character as Alt+character; a broken sequence is dropped).
  void expire(std::vector<InputEvent>& out);

 private:
  void drain(bool expired, std::vector<InputEvent>& out);
  std::string buffer_;
};

// Collapses every run of consecutive motion reports into its last one, in place. Pointer
// motion can arrive in bursts (any-event tracking reports each cell crossed); only where
// the pointer ended matters, and the presses, releases and keys between runs keep their
// order and positions.
void coalesceMotion(std::vector<InputEvent>& events);

}  // namespace qz::host
