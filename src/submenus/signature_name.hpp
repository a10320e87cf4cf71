#pragma once
// The signatures file name dialog of the integrity checker's submenu.

#include "core/shell.hpp"

namespace qz {

// Asks for the name the integrity checker is to use (Enter alone: the default) and writes a
// changed name to QZB.INI.
void nameSignatureFile(Shell& sh);

}  // namespace qz
