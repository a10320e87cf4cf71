#pragma once
// Running the shell on the virtual PC, the same for every front end (the terminal, the
// headless run, the window): the machine is made on the front end's port, the program gets
// its DOS path, its arguments and the current folder, and its file is guarded for as long as
// the machine runs. An exception that ends the run puts the program file back and finishes
// the front end before the front end says why and gives the exit status.

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/program_file_guard.hpp"
#include "platform/host_port.hpp"
#include "platform/machine.hpp"
#include "platform/machine_config.hpp"

namespace qz::host {

// What a run needs of its front end.
class ShellHost {
 public:
  // The port the machine is made on.
  virtual platform::HostPort& port() = 0;
  // The machine, once made.
  virtual void attach(platform::Machine& pc) = 0;
  // The program has ended, or the run was cut short: the screen is put away.
  virtual void finish() = 0;
  // An exception ended the run (finish has been called): says why on standard error and
  // gives the exit status; alarmRaised: the shell had raised a virus alarm. By default an
  // internal error.
  virtual int endAfter(const std::exception& e, bool alarmRaised);

 protected:
  ~ShellHost() = default;
};

// The program's DOS path: [program].path when the description gives one, else where a drive
// puts its host file, else its name on drive C (it lies inside no drive).
std::string programDosPath(platform::Machine& pc, const std::filesystem::path& exe);

// Sets the program up on the machine as DOS starts it: its DOS path and the arguments (in
// CP437) as its command line, the host's current folder as the current DOS folder. Returns
// the guard that puts the program file back should the run end inside the self-check's
// rename window; keep it until the run's end has been dealt with.
std::unique_ptr<ProgramFileGuard> startProgram(platform::Machine& pc,
                                               const std::filesystem::path& exe,
                                               const std::vector<std::string>& dosArgs);

// Runs the shell with the DOS arguments on a machine made from config on host; the shell's
// exit code, or what host.endAfter gives when an exception ends the run.
int runShell(ShellHost& host, const platform::MachineConfig& config,
             const std::filesystem::path& exe, const std::vector<std::string>& dosArgs);

}  // namespace qz::host
