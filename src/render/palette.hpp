#pragma once
// Colours of the text modes: the VGA's 16-colour palette for mode 3 and the three levels of
// the monochrome screen in mode 7.

#include <array>
#include <cstdint>

namespace qz::render {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The VGA's default palette for colours 0 to 15 (black ... white, brown as 0AA5500h).
extern const std::array<Rgb, 16> kVgaPalette;

// Monochrome levels in the same palette: off, normal and bright.
inline constexpr int kMonoBlack = 0;
inline constexpr int kMonoNormal = 7;
inline constexpr int kMonoBright = 15;

}  // namespace qz::render
