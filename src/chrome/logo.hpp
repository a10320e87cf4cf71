#pragma once
// The block-letter product logo of the opening screen.

#include <array>
#include <string>

#include "core/shell.hpp"

namespace qz::menu {

inline constexpr int kLogoColumn = 7;
inline constexpr int kLogoTopRow = 12;
inline constexpr int kLogoRows = 8;
inline constexpr int kLogoMaxWidth = 69;

// The eight rows of the logo as CP437 text (full blocks, half blocks and light shade).
const std::array<std::string, kLogoRows>& logoRows();

// Writes the logo at rows 12 to 19 from column 7 in the given colours.
void drawLogo(Shell& sh, int fg, int bg);

}  // namespace qz::menu
