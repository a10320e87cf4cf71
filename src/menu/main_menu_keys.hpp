#pragma once
// The main loop's reaction to one key word (in lastKey / lastKeyChar).

#include "core/shell.hpp"

namespace qz::menu {

// Acts on sh.st.lastKey by the key table of the main menu; keys outside it fall to the
// Ctrl+letter rule, and keys that match nothing are ignored.
void actOnMainMenuKey(Shell& sh);

// Ctrl+letter (and any key whose character is 1 to 26): change the tools' drive, or start
// the selected item's flow when the letter is the current drive or beyond the last one.
void applyCtrlLetterRule(Shell& sh);

}  // namespace qz::menu
