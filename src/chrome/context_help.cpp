#include <string_view>

#include "chrome/launcher.hpp"
#include "chrome/menu_texts.hpp"
#include "chrome/screen_chrome.hpp"
#include "ui/input.hpp"

namespace qz {

// The topic: the resident virus once the panel reported one, the off-line backup while the
// mouse rests on that end of the help line, otherwise the selected item's tool.
void helpForContext(Shell& sh) {
  const auto& st = sh.st;
  std::string_view topic;
  if (st.memVirusShown) {
    topic = "DIR-2";
  } else if (mouseInBox(sh, 60, 25, 80, 25)) {
    topic = "off-line";
  } else if (isMenuBarItem(st.selectedItem)) {
    topic = menu::itemText(st.selectedItem).helpTopic;
  }
  showHelp(sh, topic);
}

}  // namespace qz
