#pragma once
#include <string_view>

#include "core/shell.hpp"

namespace qz {

bool askYesNo(Shell& sh, std::string_view question);
KeyWord messageBox(Shell& sh, std::string_view text, int x, int y, int frameFg, int textFg, int bg,
                   int timeoutMs);
KeyWord centredMessage(Shell& sh, std::string_view text, int y, int frameFg, int textFg, int bg,
                       int timeoutMs);

}  // namespace qz
