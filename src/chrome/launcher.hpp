#pragma once
// Running the suite's programs and the help reader as child programs.

#include <string_view>

#include "core/shell.hpp"

namespace qz {

// Finds the program (program directory, current directory, PATH) and runs it with the
// argument text; the screen, the mouse and the current directory come back afterwards.
void runTool(Shell& sh, std::string_view argumentText, std::string_view programName);
// Leaves the child's last screen up until a key, then measures the free space again.
void pressAnyKeyToResume(Shell& sh);
// Runs the help reader on the topic with the help files of the program directory.
void showHelp(Shell& sh, std::string_view topic);

}  // namespace qz
