#pragma once
// The main screen and the parts of it that dialogs redraw: menu bar and prompt line.

#include <string_view>

#include "core/shell.hpp"

namespace qz {

// Fills itemLabels with the four 20-column labels of the menu bar.
void setItemLabels(Shell& sh);
// Draws the whole main screen: title, menu bar, desktop, logo, caution panel, help line.
void drawMainScreen(Shell& sh);
// Redraws row 2 with selectedItem highlighted; draws nothing when no item is selected.
void drawMenuBar(Shell& sh);
// Writes the text on the prompt line (row 24), cut at column 80.
void showPrompt(Shell& sh, std::string_view text);

}  // namespace qz
