#include "window/window_main.hpp"

#include <exception>
#include <iostream>
#include <memory>

#include "core/shell.hpp"
#include "platform/cp437.hpp"
#include "platform/machine.hpp"
#include "startup/startup.hpp"
#include "window/window_host.hpp"

namespace qz::window {

namespace {
constexpr int kInternalErrorExit = 70;  // EX_SOFTWARE
}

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
  std::unique_ptr<platform::Machine> pc;
  try {
    pc = std::make_unique<platform::Machine>(config, host->port());
    host->attach(*pc);
    Shell shell(*pc);
    std::string self;
    if (config.programPath) {
      self = *config.programPath;
    } else if (auto mapped = pc->dos.dosPathOfHost(exe)) {
      self = *mapped;
    } else {
      self = "C:\\" + platform::utf8ToCp437(exe.filename().string());
    }
    pc->runtime.args.clear();
    pc->runtime.args.push_back(self);
    for (const auto& a : dosArgs) pc->runtime.args.push_back(platform::utf8ToCp437(a));
    std::error_code ec;
    pc->dos.setCurrentFromHost(std::filesystem::current_path(ec));
    const int code = startShell(shell);
    host->finish();
    return code;
  } catch (const std::exception& e) {
    host->finish();
    std::cerr << "QZ.EXE: internal error: " << e.what() << "\n";
    return kInternalErrorExit;
  }
}

}  // namespace qz::window
