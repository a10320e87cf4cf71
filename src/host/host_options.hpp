#pragma once
// The command line of QZ.EXE on the host: host options first (they never reach the DOS
// command line), then the DOS arguments. Also where the machine description is looked
// for when none is given.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/terminal_host.hpp"
#include "platform/machine_config.hpp"

namespace qz::host {

inline constexpr const char* kVersion = "6.02B";
// Exit statuses of the host side (the shell's own are 0, 1 and 2; 78 is a bad machine
// description).
inline constexpr int kUsageExit = 64;          // EX_USAGE
inline constexpr int kNoTerminalExit = 69;     // EX_UNAVAILABLE
inline constexpr int kInternalErrorExit = 70;  // EX_SOFTWARE

struct HostOptions {
  std::optional<std::filesystem::path> machineFile;
  bool help = false;
  bool version = false;
  TerminalHostOptions terminal;
  std::vector<platform::DriveConfig> drives;  // --drive: added to or replacing the description's
  std::vector<std::string> dosArgs;           // as given (UTF-8)
  std::string error;                          // a usage error, when not empty
};

// args without the program name. Host options are recognised before the first DOS
// argument; "--" ends them. Relative folders of --drive resolve against workDir (the
// current directory when empty).
HostOptions parseHostOptions(const std::vector<std::string>& args,
                             const std::filesystem::path& workDir = {});

// The nearest machine.toml in folder or one of its ancestors.
std::optional<std::filesystem::path> findMachineFile(const std::filesystem::path& folder);

std::string usageText();

}  // namespace qz::host
