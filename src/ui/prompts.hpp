#pragma once
// Questions and message boxes in pop-up windows.

#include <string_view>

#include "core/shell.hpp"

namespace qz {

// Asks a question in a pop-up window; true for Y, Enter or the left button.
bool askYesNo(Shell& sh, std::string_view question);
// Shows the text in a one-line box at (x, y) until a key or click, or until timeoutMs pass
// (0: the default time); returns the key word read, or keys::kNone when the time ran out.
KeyWord messageBox(Shell& sh, std::string_view text, int x, int y, int frameFg, int textFg, int bg,
                   int timeoutMs);
// A message box centred on row y.
KeyWord centredMessage(Shell& sh, std::string_view text, int y, int frameFg, int textFg, int bg,
                       int timeoutMs);

}  // namespace qz
