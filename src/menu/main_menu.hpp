#pragma once
#include <cstdint>

#include "core/shell.hpp"

namespace qz {

// The main loop; never returns (the program ends through a halt, dialogs hand control
// back through enterMainMenu).
[[noreturn]] void runMainMenu(Shell& sh, std::uint8_t startAction);
void dispatchItem(Shell& sh, std::uint8_t arg);
bool pollGoButton(Shell& sh);
void handleBottomClick(Shell& sh);
void helpForContext(Shell& sh);
void toggleSound(Shell& sh);
void confirmQuit(Shell& sh);

}  // namespace qz
