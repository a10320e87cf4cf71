/*
 * Declares the launcher calls: tool runs, a resume pause and topic help.
 */
#pragma once
#include <string_view>

#include "core/shell.hpp"

namespace qz {

void runTool(Shell& sh, std::string_view argumentText, std::string_view programName);
void pressAnyKeyToResume(Shell& sh);
void showHelp(Shell& sh, std::string_view topic);

}  // namespace qz
