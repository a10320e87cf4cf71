#pragma once
// How a DOS EXEC request becomes a host process: the file, its argument vector, its
// environment and its working folder. Nothing here goes through a host shell: the command
// tail is split into arguments the plain way a DOS C runtime splits it, on blanks (spaces
// and tabs), with no quoting, globbing or other interpretation.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_port.hpp"

namespace qz::host {

struct ChildLaunch {
  std::string program;            // the host file executed
  std::vector<std::string> argv;  // argv[0] is the program
  std::vector<std::string> env;   // NAME=value
  std::string workDir;            // empty: the current folder
  int rows = 25;
  int cols = 80;
};

// The command tail (CP437) split on blanks, each argument in UTF-8.
std::vector<std::string> splitCommandTail(std::string_view tail);

// The child's environment: the DOS environment (values in UTF-8), TERM=xterm-256color,
// LC_ALL=C.UTF-8, and for the suite's tools QZ_MACHINE (the machine description),
// QZ_DOS_CWD, QZ_DOS_PROGRAM and QZ_COMMAND_TAIL (the exact tail, in UTF-8).
// LINES and COLUMNS are never passed: the pseudo-terminal's size holds.
ChildLaunch makeChildLaunch(const platform::ChildRequest& request,
                            const std::filesystem::path& workDir,
                            const std::filesystem::path& machineFile);

}  // namespace qz::host
