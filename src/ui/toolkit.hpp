#pragma once
// The toolkit's share of start-up and of the program's end.

#include "core/shell.hpp"

namespace qz {

// Start-up of the screen kit, the mouse layer and the toolkit, in that order; installs the
// mouse layer's and the toolkit's exit handlers.
void initScreenKit(Shell& sh);
void initMouseLayer(Shell& sh);
void initToolkit(Shell& sh);

// The toolkit's exit duties (run by its exit handler).
void toolkitExitHandler(Shell& sh);

}  // namespace qz
