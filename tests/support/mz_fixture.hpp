#pragma once
// Small MZ executables built by tests, with the reference record that matches them.

#include <array>
#include <cstdint>
#include <string>

namespace qz::test {

struct MzFixture {
  std::string bytes;                        // the whole file
  std::array<std::uint16_t, 15> reference;  // header words 1-14 and the image word
};

// An MZ file of the given total size (a multiple of 16, at least 64) with a 32-byte header
// and a patterned load image.
MzFixture makeMzFixture(std::size_t size = 1024, std::uint8_t seed = 3);

}  // namespace qz::test
