#pragma once
#include "core/shell.hpp"

namespace qz {

void drawCautionPanel(Shell& sh);
void loadStealThreshold(Shell& sh);
void reviewStealThreshold(Shell& sh);

}  // namespace qz
