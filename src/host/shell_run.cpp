#include "host/shell_run.hpp"

#include <iostream>

#include "core/shell.hpp"
#include "core/upper_case.hpp"
#include "host/host_options.hpp"
#include "platform/cp437.hpp"
#include "startup/startup.hpp"

namespace qz::host {

namespace fs = std::filesystem;

int ShellHost::endAfter(const std::exception& e, bool /*alarmRaised*/) {
  std::cerr << "QZ.EXE: internal error: " << e.what() << "\n";
  return kInternalErrorExit;
}

std::string programDosPath(platform::Machine& pc, const fs::path& exe) {
  if (pc.config.programPath) return *pc.config.programPath;
  if (auto mapped = pc.dos.dosPathOfHost(exe)) return *mapped;
  return "C:\\" + platform::utf8ToCp437(exe.filename().string());
}

std::unique_ptr<ProgramFileGuard> startProgram(platform::Machine& pc, const fs::path& exe,
                                               const std::vector<std::string>& dosArgs) {
  const std::string self = programDosPath(pc, exe);
  std::unique_ptr<ProgramFileGuard> guard;
  // The self-check's rename window puts a program file whose name ends in EXE under its
  // name without those three letters.
  if (self.size() > 3 && upperCase(self.substr(self.size() - 3)) == "EXE") {
    auto full = pc.dos.hostPathOf(self);
    auto shortName = pc.dos.hostPathOf(self.substr(0, self.size() - 3));
    if (full && shortName) guard = std::make_unique<ProgramFileGuard>(*full, *shortName);
  }
  pc.runtime.args.clear();
  pc.runtime.args.push_back(self);
  for (const auto& a : dosArgs) pc.runtime.args.push_back(platform::utf8ToCp437(a));
  std::error_code ec;
  pc.dos.setCurrentFromHost(fs::current_path(ec));
  return guard;
}

int runShell(ShellHost& host, const platform::MachineConfig& config, const fs::path& exe,
             const std::vector<std::string>& dosArgs) {
  // The guard and the machine outlive the try: the way out may still need the one to put
  // the program file back and the host the other to put the screen away.
  std::unique_ptr<ProgramFileGuard> fileGuard;
  std::unique_ptr<platform::Machine> pc;
  std::unique_ptr<Shell> shell;
  try {
    pc = std::make_unique<platform::Machine>(config, host.port());
    host.attach(*pc);
    shell = std::make_unique<Shell>(*pc);
    fileGuard = startProgram(*pc, exe, dosArgs);
    const int code = startShell(*shell);
    host.finish();
    return code;
  } catch (const std::exception& e) {
    // What the run showed so far goes out first, then why it ended.
    ProgramFileGuard::putBack();
    host.finish();
    return host.endAfter(e, shell && shell->st.virusAlarm);
  }
}

}  // namespace qz::host
