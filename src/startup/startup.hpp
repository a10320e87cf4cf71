#pragma once
// The program's entry and its exit handler.

#include "core/shell.hpp"

namespace qz {

// Runs the start-up sequence and the main loop until a halt; returns the exit code after
// the exit handlers ran. A halt before any handler is installed still returns its code.
int startShell(Shell& sh);

void shellExitHandler(Shell& sh);

// The main-loop driver: runs runMainMenu and restarts it whenever a dialog hands control
// to the main menu. Returns only by a halt (exception).
[[noreturn]] void runMainLoopDriver(Shell& sh, StartAction startAction);

}  // namespace qz
