#include "host/terminal_caps.hpp"

#include <unistd.h>

#include "host/terminal_host.hpp"

// Last: term.h defines a short macro for every capability (lines, bell, tab, ...).
#include <term.h>

namespace qz::host {

TerminalCaps terminalCapsFor(const char* term) {
  TerminalCaps caps;
  if (term == nullptr || *term == '\0') return caps;
  TERMINAL* before = cur_term;
  int status = 0;
  // The descriptor only serves the window size, which is not asked for here.
  if (setupterm(term, STDERR_FILENO, &status) != 0 || status != 1) {
    if (cur_term != before && cur_term != nullptr) del_curterm(cur_term);
    set_curterm(before);
    return caps;
  }
  caps.known = true;
  char cup[] = "cup";
  char colors[] = "colors";
  char* address = tigetstr(cup);
  caps.cursorAddressing = address != nullptr && address != reinterpret_cast<char*>(-1);
  const int count = tigetnum(colors);
  if (count >= 16) {
    caps.colours = ColourDepth::Sixteen;
  } else {
    caps.colours = ColourDepth::Eight;  // 8, or none at all: plain SGR 30-37 at most
  }
  TERMINAL* ours = cur_term;
  set_curterm(before);
  del_curterm(ours);
  return caps;
}

ColourDepth colourDepthOf(const TerminalCaps& caps, const char* term, const char* colorterm) {
  if (colorterm && *colorterm) return ColourDepth::Sixteen;
  if (caps.known && caps.colours) return *caps.colours;
  return colourDepthFor(term, colorterm);
}

}  // namespace qz::host
