#pragma once
#include "core/shell.hpp"

namespace qz::selfcheck {

// Size of the buffer that moves the program's content into the repaired image.
inline constexpr std::size_t kMoveBuffer = 4096;

// Renames the program file to its base name, repairs it when a repair applies, and
// renames it back. The repaired image is built in a new file beside the program file and
// put in place of it only when it is complete, with the program file's date-and-time
// stamp and attributes; any failure leaves the program file as it was. True when the
// file was restored.
bool restoreProgramFile(Shell& sh);

}  // namespace qz::selfcheck
