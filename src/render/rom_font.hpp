#pragma once
// The adapter's own 8 x 16 font for the 256 codes of code page 437 (generated at build time
// from the system's PC screen font). Row 0 is the top line, the most significant bit the
// leftmost pixel.

#include <cstdint>

namespace qz::render {

extern const std::uint8_t kRomFont[256][16];

}  // namespace qz::render
