/*
 * Picks one of two hosts and forwards calls to it. chooseHost fills in a missing colour depth from
 * TERM and COLORTERM. It goes headless when terminfo lacks cursor addressing or the terminal host
 * throws TerminalUnavailable. port, attach and finish pass on to whichever host exists.
 */
#include "host/host_choice.hpp"

#include <cstdlib>
#include <iostream>
#include <string>

#include "host/host_options.hpp"
#include "host/terminal_caps.hpp"

namespace qz::host {

platform::HostPort& HostChoice::port() {
  if (terminal) return terminal->port();
  return *headless;
}

void HostChoice::attach(platform::Machine& pc) {
  if (terminal) terminal->attach(pc);
  if (headless) headless->attach(pc);
}

void HostChoice::finish() {
  if (terminal) terminal->finish();
  if (headless) headless->finish();
}

int HostChoice::endAfter(const std::exception& e, bool alarmRaised) {
  // This message is only for a NeedsTerminal in a headless run; every other end is left to the
  // shell.
  if (!headless || !dynamic_cast<const NeedsTerminal*>(&e))
    return ShellHost::endAfter(e, alarmRaised);
  // A virus alarm raised before keeps its exit status, as the shell's own end would give it.
  std::cerr << "QZ.EXE: this run needs a terminal from here on (" << e.what() << "), but "
            << headless->reason() << "\n";
  // An earlier alarm gives 1; otherwise the status is 69.
  return alarmRaised ? 1 : kNoTerminalExit;
}

HostChoice chooseHost(TerminalHostOptions options) {
  HostChoice choice;
  const char* term = std::getenv("TERM");
  const TerminalCaps caps = terminalCapsFor(term);
  if (!options.colours) options.colours = colourDepthOf(caps, term, std::getenv("COLORTERM"));
  if (!caps.cursorAddressing) {
    choice.headless = std::make_unique<HeadlessHost>(
        "the terminal type '" + std::string(term) +
        "' cannot move the cursor (its terminfo entry has no cursor addressing); set TERM to "
        "the terminal's real type");
    return choice;
  }
  try {
    // A terminal host that can't start is replaced by a headless one that keeps its reason.
    choice.terminal = std::make_unique<TerminalHost>(options);
  } catch (const TerminalUnavailable& e) {
    choice.headless = std::make_unique<HeadlessHost>(e.what());
  }
  return choice;
}

}  // namespace qz::host
