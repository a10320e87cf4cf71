#pragma once
#include <array>
#include <cstdint>

#include "core/shell.hpp"

namespace qz {

using VirusPattern = std::array<std::uint8_t, 8>;  // first 5 compared, byte 0 held masked

bool scanLowMemory(Shell& sh, const VirusPattern& pattern);
bool dir2Resident(Shell& sh);
bool virus1963Resident(Shell& sh);

}  // namespace qz
