#pragma once
// One picture of the PC's text screen as a terminal must show it: the cells, the hardware
// cursor and the state of the user glyphs.

#include <array>
#include <cstdint>

#include "platform/video.hpp"

namespace qz::host {

struct Frame {
  static constexpr int kCols = platform::VideoMemory::kCols;
  int rows = 25;
  // Character in the low byte, attribute in the high byte, row by row.
  std::array<std::uint16_t, kCols * platform::VideoMemory::kMaxRows> cells{};
  int cursorCol = 1;  // 1-based
  int cursorRow = 1;
  bool cursorVisible = false;
  bool customGlyphs = false;
  bool monochrome = false;

  std::uint16_t& at(int col, int row) {
    return cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
  }
  std::uint16_t at(int col, int row) const {
    return cells[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
  }
  static std::uint8_t charOf(std::uint16_t cell) { return cell & 0xFF; }
  static std::uint8_t attrOf(std::uint16_t cell) { return cell >> 8; }

  static Frame capture(const platform::VideoMemory& video);
  bool operator==(const Frame&) const = default;
};

}  // namespace qz::host
