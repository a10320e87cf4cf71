#pragma once
// What every dialog shares with the main menu on the screen around it: the Go! button, the
// fields of the help line on row 25, the context help, the sound toggle and the quit question.

#include "core/shell.hpp"

namespace qz {

// Draws the Go! button and reads a pending key or click into lastKey; true when that is
// Alt+G or a click on the button (once: the same word does not fire on the next pass).
bool pollGoButton(Shell& sh);
// A left click on the help line: help, quit question, sound toggle or the off-line backup.
void handleBottomClick(Shell& sh);
// Runs the help reader on the topic that fits where the user is.
void helpForContext(Shell& sh);
void toggleSound(Shell& sh);
// Asks to quit; returns only when the user declined, otherwise ends the program.
void confirmQuit(Shell& sh);

}  // namespace qz
