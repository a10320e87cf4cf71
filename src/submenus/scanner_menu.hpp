#pragma once
#include "core/shell.hpp"

namespace qz {

// The scanner's submenu for the directory chosen in the browser; runs QZSCAN.EXE.
void scannerSubmenu(Shell& sh);

}  // namespace qz
