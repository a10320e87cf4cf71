#pragma once
#include "core/shell.hpp"

namespace qz {

// Reads the switches and the drive argument and sets the run's initial selection.
void parseCommandLine(Shell& sh);

}  // namespace qz
