#pragma once
// Where a child program is found.

#include <string>
#include <string_view>

#include "core/shell.hpp"

namespace qz::menu {

// True when a directory search with any attributes finds an entry for the path; name gets
// the name found.
bool directoryEntryExists(Shell& sh, std::string_view path, std::string* name = nullptr);

// The program directory first; then the current directory and startDir; then the current
// directory and each directory of PATH. Returns the path of the first file found, as the
// search gives it, or an empty text.
std::string locateTool(Shell& sh, std::string_view programName);

}  // namespace qz::menu
