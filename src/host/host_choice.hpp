#pragma once
// Which host the virtual PC runs on: the terminal front end when there is a terminal that
// can address the cursor (judged by terminfo), else the headless host, which runs until
// the program needs the user. The colour depth, unless given, comes from terminfo too.
// A headless run cut short because it needs the user ends with kNoTerminalExit, or with
// the virus alarm's status 1 when one was raised before.

#include <memory>

#include "host/headless_host.hpp"
#include "host/shell_run.hpp"
#include "host/terminal_host.hpp"
#include "platform/machine.hpp"

namespace qz::host {

struct HostChoice final : ShellHost {
  std::unique_ptr<TerminalHost> terminal;  // one of the two
  std::unique_ptr<HeadlessHost> headless;

  platform::HostPort& port() override;
  void attach(platform::Machine& pc) override;
  void finish() override;
  int endAfter(const std::exception& e, bool alarmRaised) override;
};

HostChoice chooseHost(TerminalHostOptions options);

}  // namespace qz::host
