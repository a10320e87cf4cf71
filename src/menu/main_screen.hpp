/*
 * Declares drawing of the main screen, its menu bar, item labels and prompt.
 */
#pragma once
#include <string_view>

#include "core/shell.hpp"

namespace qz {

void setItemLabels(Shell& sh);
void drawMainScreen(Shell& sh);
void drawMenuBar(Shell& sh);
void showPrompt(Shell& sh, std::string_view text);

}  // namespace qz
