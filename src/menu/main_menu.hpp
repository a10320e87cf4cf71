#pragma once
// The main menu: its loop and the flows its items start.

#include <cstdint>

#include "core/shell.hpp"

namespace qz {

// The main loop; never returns (the program ends through a halt, dialogs hand control
// back through enterMainMenu).
[[noreturn]] void runMainMenu(Shell& sh, StartAction startAction);
// Starts the selected item's flow: a tool run, or drive bar, browser and submenu.
void dispatchItem(Shell& sh, StartAction arg);

}  // namespace qz
