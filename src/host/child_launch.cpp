/*
 * Builds the host process description for a DOS EXEC request. The command tail is split into
 * arguments, and the DOS environment is carried over with its text converted from code page 437 to
 * UTF-8.
 */
#include "host/child_launch.hpp"

#include "platform/cp437.hpp"

namespace qz::host {

std::vector<std::string> splitCommandTail(std::string_view tail) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    if (i > start) args.push_back(platform::cp437ToUtf8(tail.substr(start, i - start)));
  }
  return args;
}

ChildLaunch makeChildLaunch(const platform::ChildRequest& request,
                            const std::filesystem::path& workDir,
                            const std::filesystem::path& machineFile) {
  ChildLaunch launch;
  launch.program = request.hostPath;
  launch.argv.push_back(request.hostPath);
  for (auto& a : splitCommandTail(request.commandTail)) launch.argv.push_back(std::move(a));
  launch.workDir = workDir.string();

  auto reserved = [](const std::string& name) {
    return name == "TERM" || name == "LC_ALL" || name == "LINES" || name == "COLUMNS" ||
           name.rfind("QZ_", 0) == 0;
  };
  for (const auto& [name, value] : request.environment) {
    // Names that are empty or hold '=' would make broken NAME=value entries and are skipped. The
    // names set below are skipped too, so each of those appears once, with the value set here.
    if (name.empty() || name.find('=') != std::string::npos || reserved(name)) continue;
    launch.env.push_back(platform::cp437ToUtf8(name) + "=" + platform::cp437ToUtf8(value));
  }
  launch.env.push_back("TERM=xterm-256color");
  launch.env.push_back("LC_ALL=C.UTF-8");
  std::error_code ec;
  // An empty machine file stays empty, and a path that cannot be made absolute also ends as an
  // empty value.
  auto machine = machineFile.empty() ? machineFile : std::filesystem::absolute(machineFile, ec);
  launch.env.push_back("QZ_MACHINE=" + machine.string());
  launch.env.push_back("QZ_DOS_CWD=" + platform::cp437ToUtf8(request.dosCurrentDir));
  launch.env.push_back("QZ_DOS_PROGRAM=" + platform::cp437ToUtf8(request.dosPath));
  launch.env.push_back("QZ_COMMAND_TAIL=" + platform::cp437ToUtf8(request.commandTail));
  return launch;
}

}  // namespace qz::host
