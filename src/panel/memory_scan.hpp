#pragma once
#include <array>
#include <cstdint>

#include "core/shell.hpp"

namespace qz {

using VirusPattern = std::array<std::uint8_t, 8>;  // first 5 compared, byte 0 held masked

// The first byte of every stored pattern is kept exclusive-or'ed with this mask, so the
// program's own copy of a pattern never matches a memory scan.
inline constexpr std::uint8_t kPatternMask = 0xA7;

// Resident-virus patterns as stored (first byte masked).
inline constexpr VirusPattern kDir2Pattern{0xD2 ^ kPatternMask, 0x1B, 0x7C, 0x3E, 0x99, 0, 0, 0};
inline constexpr VirusPattern kVirus1963Pattern{
    0x19 ^ kPatternMask, 0x63, 0xA5, 0xE7, 0x4C, 0, 0, 0};

bool scanLowMemory(Shell& sh, const VirusPattern& pattern);
bool dir2Resident(Shell& sh);
bool virus1963Resident(Shell& sh);

}  // namespace qz
