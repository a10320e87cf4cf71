#include <string>

#include "chrome/launcher.hpp"
#include "chrome/menu_texts.hpp"
#include "chrome/tool_search.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

// The help reader gets the topic and the help files of the program directory. helpArgs is
// kept from call to call: the suite's help file sets it afresh, the network help file is
// appended to whatever it holds.
void showHelp(Shell& sh, std::string_view topic) {
  auto& st = sh.st;
  std::string found;
  if (menu::directoryEntryExists(sh, st.programDir + "QZHELP.H!", &found)) {
    st.helpArgs = st.programDir + found;
  }
  if (menu::directoryEntryExists(sh, st.programDir + "GRPHELP.H!", &found)) {
    st.helpArgs += "/M=" + st.programDir + found;
  }
  sh.pc.runtime.ioResult();
  if (st.helpArgs.empty()) return;

  hideMouse(sh);
  saveSnapshot(sh, 2);
  runTool(sh, std::string(topic) + "/Q/P /M=" + st.helpArgs.str(), menu::kHelpReader);
  restoreSnapshot(sh, 2);
}

}  // namespace qz
