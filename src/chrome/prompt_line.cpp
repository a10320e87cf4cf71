#include <string>

#include "chrome/main_screen.hpp"
#include "core/shell.hpp"
#include "ui/draw.hpp"

namespace qz {

// Row 24: cleared in the prompt line's background, then the text from column 2. Whatever
// would pass column 80 is clipped.
void showPrompt(Shell& sh, std::string_view text) {
  const auto& c = sh.st.elementColours;
  writeAt(sh, 1, 24, sh.st.blankLine, sh.tk.roles.black, c.promptLine.bg);
  writeAt(sh, 2, 24, text.substr(0, 79), c.promptLine.fg, c.promptLine.bg);
}

}  // namespace qz
