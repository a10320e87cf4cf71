#pragma once
#include <string_view>

#include "core/shell.hpp"

namespace qz {

void searchDirectories(Shell& sh);
void addDirEntry(Shell& sh);
void finishTree(Shell& sh);
bool isNetworkSystemPath(Shell& sh, std::string_view path);
void measureTargetFree(Shell& sh);
void reportLostSpace(Shell& sh);
// Frees every record of the directory list and sets the count to 0.
void freeDirList(Shell& sh);

}  // namespace qz
