#pragma once
#include "core/shell.hpp"

namespace qz {

void offlineBackupDialog(Shell& sh);
void drawBackupChoice(Shell& sh, int choice);

}  // namespace qz
