/*
 * Starts the windowed shell by building a WindowHost. A DisplayUnavailable from opening the window
 * becomes a message and the kNoDisplayExit status. Otherwise the shell runs on that host and its
 * exit code is returned.
 */
#include "window/window_main.hpp"

#include <iostream>
#include <memory>

#include "host/shell_run.hpp"
#include "window/window_host.hpp"

namespace qz::window {

int runInWindow(const platform::MachineConfig& config, const std::filesystem::path& exe,
                const std::vector<std::string>& dosArgs, const WindowOptions& options) {
  std::unique_ptr<WindowHost> host;
  try {
    host = std::make_unique<WindowHost>(options);
  } catch (const DisplayUnavailable& e) {
    std::cerr << "QZ.EXE: --window needs a graphical display (" << e.what()
              << "); run without --window to use this terminal\n";
    return kNoDisplayExit;
  }
  return host::runShell(*host, config, exe, dosArgs);
}

}  // namespace qz::window
