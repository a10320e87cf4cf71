#pragma once
// The BIOS keyboard buffer: a ring of 16 words (15 usable) in the BIOS data area at
// segment 40h, with head (1Ah), tail (1Ch), buffer start (80h) and end (82h) words.

#include <array>
#include <cstdint>

namespace qz::platform {

class BiosKeyboard {
 public:
  static constexpr std::uint16_t kHead = 0x1A, kTail = 0x1C, kStart = 0x80, kEnd = 0x82;
  static constexpr std::uint16_t kBufferStart = 0x1E, kBufferEnd = 0x3E;

  BiosKeyboard();

  // The front end stores a key word; false when the buffer is full (the key is lost).
  bool push(std::uint16_t keyWord);
  bool pending() const;
  std::uint16_t peek() const;  // 0xFFFF when empty
  std::uint16_t pop();         // 0xFFFF when empty
  void clear();

  // The BIOS data area (segment 40h), 256 bytes, as programs read and write it.
  std::uint8_t readByte(std::uint16_t offset) const { return area_[offset & 0xFF]; }
  void writeByte(std::uint16_t offset, std::uint8_t v) { area_[offset & 0xFF] = v; }
  std::uint16_t readWord(std::uint16_t offset) const;
  void writeWord(std::uint16_t offset, std::uint16_t v);

 private:
  std::array<std::uint8_t, 256> area_{};
};

}  // namespace qz::platform
