#pragma once
// The free space of the selected drive, measured before and after a tool runs, and the
// field under the caution panel (row 15 from column 45) that shows it.

#include <string_view>

#include "core/shell.hpp"

namespace qz {

// targetFree := the free bytes of driveSpec's drive (A: to E: only), 0 when unknown.
void measureTargetFree(Shell& sh);
// Measures again and shows "Lost N bytes." when the free space shrank, else the free bytes.
void reportLostSpace(Shell& sh);
// Clears the field, then writes the text into it.
void writeFreeSpaceField(Shell& sh, std::string_view text);

}  // namespace qz
