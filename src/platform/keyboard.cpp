/*
 * Runs the BIOS keyboard ring inside a 256-byte image of the BIOS data area. The head, tail, start
 * and end words and the key slots sit at the offsets DOS programs read and write. Every operation
 * rereads those words from the area, so a program that rewrites them moves where the next key is
 * stored or taken.
 */
#include "platform/keyboard.hpp"

namespace qz::platform {

BiosKeyboard::BiosKeyboard() {
  // Slots 1Eh to 3Ch give 16 words, and head equal to tail marks the ring empty.
  writeWord(kStart, kBufferStart);
  writeWord(kEnd, kBufferEnd);
  writeWord(kHead, kBufferStart);
  writeWord(kTail, kBufferStart);
}

std::uint16_t BiosKeyboard::readWord(std::uint16_t offset) const {
  return static_cast<std::uint16_t>(area_[offset & 0xFF] | (area_[(offset + 1) & 0xFF] << 8));
}

void BiosKeyboard::writeWord(std::uint16_t offset, std::uint16_t v) {
  area_[offset & 0xFF] = static_cast<std::uint8_t>(v & 0xFF);
  area_[(offset + 1) & 0xFF] = static_cast<std::uint8_t>(v >> 8);
}

namespace {
// The slot after p in the ring from start to end (end exclusive), as the BIOS advances it.
std::uint16_t advance(std::uint16_t p, std::uint16_t start, std::uint16_t end) {
  std::uint16_t next = static_cast<std::uint16_t>(p + 2);
  return next >= end ? start : next;
}
}  // namespace

bool BiosKeyboard::push(std::uint16_t keyWord) {
  std::uint16_t tail = readWord(kTail);
  std::uint16_t next = advance(tail, readWord(kStart), readWord(kEnd));
  // With tail at 3Ch the next slot wraps to 1Eh; if head is at 1Eh this key is refused, leaving 15
  // stored.
  if (next == readWord(kHead)) return false;  // full: one slot always stays free
  writeWord(tail, keyWord);
  writeWord(kTail, next);
  return true;
}

bool BiosKeyboard::pending() const {
  return readWord(kHead) != readWord(kTail);
}

std::uint16_t BiosKeyboard::peek() const {
  if (!pending()) return 0xFFFF;
  return readWord(readWord(kHead));
}

std::uint16_t BiosKeyboard::pop() {
  if (!pending()) return 0xFFFF;
  std::uint16_t head = readWord(kHead);
  std::uint16_t word = readWord(head);
  writeWord(kHead, advance(head, readWord(kStart), readWord(kEnd)));
  return word;
}

void BiosKeyboard::clear() {
  writeWord(kHead, readWord(kTail));
}

}  // namespace qz::platform
