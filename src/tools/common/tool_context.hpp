#pragma once
// What every suite tool starts from: the virtual PC of the machine description, its DOS
// current directory, the command tail and the tool's own DOS path. Including this header
// also gives the console, report-place and safe-write helpers.

#include <functional>
#include <memory>
#include <string>

#include "platform/machine.hpp"
#include "platform/machine_config.hpp"
#include "tools/common/console_host.hpp"
#include "tools/common/console_io.hpp"
#include "tools/common/report_place.hpp"
#include "tools/common/report_text.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/common/tool_args.hpp"
#include "tools/common/tool_cli.hpp"
#include "tools/common/tool_screen.hpp"

namespace qz::tools {

struct ToolContext {
  platform::MachineConfig config;
  std::unique_ptr<ConsoleHost> host;
  std::unique_ptr<platform::Machine> machine;
  std::string commandTail;   // CP437, exactly as DOS passes it
  std::string programPath;   // the tool's own DOS path (empty when it lies on no drive)
  bool interactive = false;  // standard output is a terminal: progress lines may be shown

  platform::Machine& pc() { return *machine; }
};

// Builds the tool's machine. The description is, in this order: the file after a leading
// "--machine FILE", the environment variable QZ_MACHINE, the nearest machine.toml in the
// executable's folder or one of its ancestors. A description that cannot be used prints
// its message to standard error and ends the process with exit status 78.
// The DOS current directory comes from QZ_DOS_CWD, else from the host working folder;
// the command tail from QZ_COMMAND_TAIL, else the remaining arguments joined by blanks;
// the program path from QZ_DOS_PROGRAM, else the DOS path of the executable itself.
std::unique_ptr<ToolContext> openToolMachine(int argc, char** argv);

// The whole life of a tool: answers --help and --version (standard output, status 0),
// opens the machine, refuses a command tail that info does not accept (its usage line on
// standard error, status 2, nothing else done), runs body, turns a halt into its exit
// code, runs the exit handlers and returns the exit status for main.
int runToolMain(int argc, char** argv, const ToolInfo& info,
                const std::function<int(ToolContext&)>& body);

}  // namespace qz::tools
