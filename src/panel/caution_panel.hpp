#pragma once
// The caution panel of the main screen: signatures file, memory checks, threshold.

#include "core/shell.hpp"

namespace qz {

// Draws the panel with its figures: threshold, memory, signatures file, test frequency, and
// the warning of the resident-virus scans.
void drawCautionPanel(Shell& sh);
// Reads the memory-stealing threshold from QZ.INI into the state.
void loadStealThreshold(Shell& sh);
// Resets the threshold; when base memory now misses kilobytes below a 64 KB boundary, asks
// (unless the loss is below the old threshold) to take that as the new threshold in QZ.INI.
void reviewStealThreshold(Shell& sh);

}  // namespace qz
