#pragma once
#include "core/shell.hpp"

namespace qz {

void scannerSubmenu(Shell& sh);
void drawScannerItems(Shell& sh, int current);

}  // namespace qz
