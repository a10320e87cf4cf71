#pragma once
#include <cstdint>

#include "core/shell.hpp"

namespace qz {

// The integrity checker's submenu for the directory chosen in the browser; runs QZB.EXE.
void integritySubmenu(Shell& sh, StartAction startedWith);

}  // namespace qz
