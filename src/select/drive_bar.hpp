#pragma once
#include <cstdint>

#include "core/shell.hpp"

namespace qz {

bool isDriveAvailable(Shell& sh, char letter);
bool drawDriveBar(Shell& sh, char letter);
void selectDrive(Shell& sh, std::uint8_t autoAccept);

}  // namespace qz
