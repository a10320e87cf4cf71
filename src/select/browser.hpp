#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/shell.hpp"

namespace qz {

void browseDirectories(Shell& sh, std::uint8_t autoAccept);
std::string displayName(std::string_view path);
void drawDirList(Shell& sh);
void drawScrollBar(Shell& sh);
void findByFirstChar(Shell& sh, char c);

}  // namespace qz
