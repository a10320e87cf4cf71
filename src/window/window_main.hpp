#pragma once
// QZ.EXE --window: the shell on the virtual PC in a window instead of the terminal.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine_config.hpp"
#include "window/window_options.hpp"

namespace qz::window {

// Exit status when there is no display to open the window on (EX_UNAVAILABLE).
inline constexpr int kNoDisplayExit = 69;

// Runs the shell with the DOS arguments in a window; the shell's exit code, or
// kNoDisplayExit after a message on standard error.
int runInWindow(const platform::MachineConfig& config, const std::filesystem::path& exe,
                const std::vector<std::string>& dosArgs, const WindowOptions& options);

}  // namespace qz::window
