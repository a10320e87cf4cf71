#pragma once
// Which host the virtual PC runs on: the terminal front end when there is a terminal that
// can address the cursor (judged by terminfo), else the headless host, which runs until
// the program needs the user. The colour depth, unless given, comes from terminfo too.

#include <memory>

#include "host/headless_host.hpp"
#include "host/terminal_host.hpp"
#include "platform/machine.hpp"

namespace qz::host {

struct HostChoice {
  std::unique_ptr<TerminalHost> terminal;  // one of the two
  std::unique_ptr<HeadlessHost> headless;

  platform::HostPort& port();
  void attach(platform::Machine& pc);
  void finish();
};

HostChoice chooseHost(TerminalHostOptions options);

}  // namespace qz::host
