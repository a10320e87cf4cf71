#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/shell.hpp"

namespace qz {

// The directory tree browser over the directory list; AcceptAtOnce takes the selection
// without a key, other actions are handed to the main menu when the user leaves to it.
void browseDirectories(Shell& sh, StartAction autoAccept);
std::string displayName(std::string_view path);
void drawDirList(Shell& sh);
void drawScrollBar(Shell& sh);
void findByFirstChar(Shell& sh, char c);

}  // namespace qz
