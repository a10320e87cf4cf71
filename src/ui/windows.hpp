#pragma once
// Screen snapshots, the pop-up window stack and the text cursor's visibility.

#include "core/shell.hpp"

namespace qz {

void saveSnapshot(Shell& sh, int slot);
void restoreSnapshot(Shell& sh, int slot);
void openWindow(Shell& sh, int frameFg, int bg, int x1, int y1, int x2, int y2);
void closeWindows(Shell& sh, int count);
void hideTextCursor(Shell& sh);
void showTextCursor(Shell& sh);

// Allocates the window stack (toolkit start-up).
void allocateWindowStack(Shell& sh);

}  // namespace qz
