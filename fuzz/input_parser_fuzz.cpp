// The terminal input decoder: any bytes, whole or split across reads at any places, give
// the same events, and every event is one a caller can use as it stands.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "input/terminal_decoder.hpp"

namespace {

using qz::fuzz::check;
using namespace qz::input;

bool sameEvent(const InputEvent& a, const InputEvent& b) {
  if (a.type != b.type) return false;
  return a.type == InputEvent::KeyEvent ? a.key == b.key : a.mouse == b.mouse;
}

void checkEvent(const InputEvent& e) {
  if (e.type == InputEvent::MouseEvent) {
    check(e.mouse.col >= 0 && e.mouse.row >= 0, "mouse report with a negative cell");
    // A wheel report's "button" is its direction (0 to 3), the others name a button or -1.
    const int highest = e.mouse.kind == MouseReport::Wheel ? 3 : 2;
    check(e.mouse.button >= -1 && e.mouse.button <= highest, "mouse button out of range");
    return;
  }
  if (e.key.key == Key::Char) {
    const char32_t c = e.key.ch;
    check(c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF), "character that is no code point");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the read sizes of the split run: 1 to 8 bytes per read.
  const std::size_t chunk = (data[0] & 7u) + 1;
  const std::string_view bytes = qz::fuzz::textOf(data + 1, size - 1);

  TerminalDecoder whole;
  std::vector<InputEvent> wholeEvents;
  whole.feed(bytes, wholeEvents);
  whole.expire(wholeEvents);
  check(!whole.pending(), "bytes held back after the Esc delay");

  TerminalDecoder split;
  std::vector<InputEvent> splitEvents;
  for (std::size_t at = 0; at < bytes.size(); at += chunk)
    split.feed(bytes.substr(at, chunk), splitEvents);
  split.expire(splitEvents);

  check(wholeEvents.size() == splitEvents.size(), "split reads give a different number of events");
  for (std::size_t i = 0; i < wholeEvents.size(); ++i) {
    checkEvent(wholeEvents[i]);
    check(sameEvent(wholeEvents[i], splitEvents[i]), "split reads give a different event");
  }

  coalesceMotion(wholeEvents);
  for (std::size_t i = 1; i < wholeEvents.size(); ++i) {
    const bool bothMotion = wholeEvents[i - 1].type == InputEvent::MouseEvent &&
                            wholeEvents[i].type == InputEvent::MouseEvent &&
                            wholeEvents[i - 1].mouse.kind == MouseReport::Motion &&
                            wholeEvents[i].mouse.kind == MouseReport::Motion;
    check(!bothMotion, "two motion reports left in a row after coalescing");
  }
  return 0;
}
