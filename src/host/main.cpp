// QZ.EXE on Linux: reads the host options and the machine description, runs the shell on
// the virtual PC in this terminal, and ends with the shell's exit code.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shell.hpp"
#include "host/host_choice.hpp"
#include "host/host_options.hpp"
#include "host/program_file_guard.hpp"
#include "host/terminal_host.hpp"
#include "platform/cp437.hpp"
#include "platform/machine.hpp"
#include "platform/machine_config.hpp"
#include "startup/startup.hpp"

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

  // A terminal that can address the cursor, or none: then the run goes on headless until
  // it needs the user.
  qz::host::HostChoice host = qz::host::chooseHost(options.terminal);
  if (host.terminal) host.terminal->keepStats = std::getenv("QZ_HOST_STATS") != nullptr;

  // The machine lives as long as the host needs it to put the screen away.
  std::unique_ptr<qz::platform::Machine> pc;
  std::optional<qz::host::ProgramFileGuard> fileGuard;
  int code = 0;
  bool alarmRaised = false;
  try {
    pc = std::make_unique<qz::platform::Machine>(config, host.port());
    host.attach(*pc);
    qz::Shell shell(*pc);

    std::string self;
    if (config.programPath) {
      self = *config.programPath;
    } else if (auto mapped = pc->dos.dosPathOfHost(exe)) {
      self = *mapped;
    } else {
      // Not inside any drive: the shell still gets a name, on drive C.
      self = "C:\\" + qz::platform::utf8ToCp437(exe.filename().string());
    }
    // Wherever the run ends, the program file is not left under its short name.
    if (self.size() > 3) {
      auto full = pc->dos.hostPathOf(self);
      auto shortName = pc->dos.hostPathOf(self.substr(0, self.size() - 3));
      if (full && shortName) fileGuard.emplace(*full, *shortName);
    }
    pc->runtime.args.clear();
    pc->runtime.args.push_back(self);
    for (const auto& a : options.dosArgs) pc->runtime.args.push_back(qz::platform::utf8ToCp437(a));

    std::error_code ec;
    pc->dos.setCurrentFromHost(fs::current_path(ec));
    try {
      code = qz::startShell(shell);
    } catch (const qz::host::NeedsTerminal&) {
      alarmRaised = shell.st.virusAlarm;
      throw;
    }
    host.finish();
  } catch (const qz::host::NeedsTerminal& e) {
    // What the run showed so far goes out first, then why it cannot go on. A virus alarm
    // raised before keeps its exit status, as the shell's own end would give it.
    qz::host::ProgramFileGuard::putBack();
    host.finish();
    std::cerr << "QZ.EXE: this run needs a terminal from here on (" << e.what() << "), but "
              << host.headless->reason() << "\n";
    return alarmRaised ? 1 : qz::host::kNoTerminalExit;
  } catch (const std::exception& e) {
    qz::host::ProgramFileGuard::putBack();
    host.finish();
    std::cerr << "QZ.EXE: internal error: " << e.what() << "\n";
    return qz::host::kInternalErrorExit;
  }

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
