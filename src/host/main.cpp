// QZ.EXE on Linux: reads the host options and the machine description, runs the shell on
// the virtual PC in this terminal, and ends with the shell's exit code.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/host_choice.hpp"
#include "host/host_options.hpp"
#include "host/shell_run.hpp"
#include "platform/machine_config.hpp"
#include "window/window_main.hpp"
#include "window/window_options.hpp"

namespace fs = std::filesystem;

namespace {

fs::path ownExecutable(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0, ec);
  return exe;
}

int run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const qz::window::WindowOptions windowOptions = qz::window::takeWindowOptions(args);
  qz::host::HostOptions options = qz::host::parseHostOptions(args);
  if (!options.error.empty()) {
    std::cerr << "QZ.EXE: " << options.error << "\nTry 'QZ.EXE --help'.\n";
    return qz::host::kUsageExit;
  }
  if (options.help) {
    std::cout << qz::host::usageText();
    return 0;
  }
  if (options.version) {
    std::cout << "QZ.EXE " << qz::host::kVersion << "\n";
    return 0;
  }

  fs::path exe = ownExecutable(argc > 0 ? argv[0] : "QZ.EXE");
  fs::path machineFile;
  if (options.machineFile) {
    machineFile = *options.machineFile;
  } else if (auto found = qz::host::findMachineFile(exe.parent_path())) {
    machineFile = *found;
  } else {
    std::cerr << "QZ.EXE: no machine.toml in " << exe.parent_path().string()
              << " or its parent folders; name one with --machine FILE\n";
    return qz::platform::kConfigErrorExit;
  }

  qz::platform::MachineConfig config;
  try {
    config = qz::platform::loadMachineConfig(machineFile);
  } catch (const qz::platform::ConfigError& e) {
    std::cerr << e.what() << "\n";
    return qz::platform::kConfigErrorExit;
  }
  for (const auto& drive : options.drives) qz::platform::applyDrive(config, drive);
  // Without a drive for its own folder the program could not find its own file, and its
  // self-check would take that for a virus at work: stop before anything is shown.
  if (!config.programPath && !qz::platform::driveHolding(config, exe)) {
    std::cerr << "QZ.EXE: the machine description " << machineFile.string()
              << " puts the program's own folder " << exe.parent_path().string()
              << " on no drive.\nAdd the folder (or one above it) as a drive under [drives], "
                 "or with --drive X=FOLDER, or set [program].path to the program's DOS path.\n";
    return qz::platform::kConfigErrorExit;
  }

  if (windowOptions.window) {
    return qz::window::runInWindow(config, exe, options.dosArgs, windowOptions);
  }

  // A terminal that can address the cursor, or none: then the run goes on headless until
  // it needs the user.
  qz::host::HostChoice host = qz::host::chooseHost(options.terminal);
  if (host.terminal) host.terminal->keepStats = std::getenv("QZ_HOST_STATS") != nullptr;

  const int code = qz::host::runShell(host, config, exe, options.dosArgs);

  if (const char* statsFile = std::getenv("QZ_HOST_STATS"); statsFile && host.terminal) {
    if (FILE* f = std::fopen(statsFile, "w")) {
      const auto& s = host.terminal->stats();
      std::fprintf(f, "frames %llu\nbytes %llu\nrepaint_bytes %llu\n",
                   static_cast<unsigned long long>(s.frames),
                   static_cast<unsigned long long>(s.bytes),
                   static_cast<unsigned long long>(s.repaintBytes));
      std::fclose(f);
    }
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  return run(argc, argv);
}
