#pragma once
// A test machine with the toolkit brought up as start-up does it, sounds off.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "support/toolkit_fixture.hpp"

namespace qz::test {

// The whole text screen as video memory holds it.
inline std::array<std::uint8_t, 4000> screenBytes(Shell& sh) {
  std::array<std::uint8_t, 4000> a{};
  std::memcpy(a.data(), sh.pc.video.bytes(), a.size());
  return a;
}

// Puts a recognisable pattern on every cell so that restores and untouched cells show.
inline void paintPattern(Shell& sh) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      sh.pc.video.put(col, row, static_cast<std::uint8_t>('A' + (col + row) % 26),
                      static_cast<std::uint8_t>(0x10 + (col % 15)));
}

class UiTest : public ::testing::Test {
 protected:
  TestMachine tm;
  Shell& up() { return bringUpToolkit(tm); }
};

}  // namespace qz::test
