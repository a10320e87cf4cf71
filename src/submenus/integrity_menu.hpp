#pragma once
#include <cstdint>

#include "core/shell.hpp"

namespace qz {

void integritySubmenu(Shell& sh, std::uint8_t arg);
void drawIntegrityItems(Shell& sh, int current);

}  // namespace qz
