#pragma once
// What the user's terminal can do, from its terminfo entry (ncurses' terminfo library):
// whether it can address the cursor, which the full-screen front end needs, and how many
// colours it shows. A terminal without an entry is judged by its name alone.

#include <optional>
#include <string>

#include "host/terminal_style.hpp"

namespace qz::host {

struct TerminalCaps {
  bool known = false;                  // terminfo has an entry for the name
  bool cursorAddressing = true;        // cup; assumed for a terminal without an entry
  std::optional<ColourDepth> colours;  // from "colors" when the entry is known
};

// The capabilities of the terminal type `term` (TERM); an empty or absent name has no entry.
TerminalCaps terminalCapsFor(const char* term);

// The colour depth to use: COLORTERM set means a terminal with true colour (16 at least);
// else terminfo's "colors" (16 or more, or fewer as 8); else the fallback by name.
ColourDepth colourDepthOf(const TerminalCaps& caps, const char* term, const char* colorterm);

}  // namespace qz::host
