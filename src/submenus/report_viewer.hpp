/*
 * Declares viewing, existence checking and recolouring of tool report files.
 */
#pragma once
#include <string_view>

#include "core/shell.hpp"

namespace qz {

void viewReport(Shell& sh, char letter);
bool reportFileExists(Shell& sh, std::string_view path);
void recolourViewer(Shell& sh);

}  // namespace qz
