#include <string_view>

#include "menu/launcher.hpp"
#include "menu/main_menu.hpp"
#include "menu/menu_texts.hpp"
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
  } else if (st.selectedItem >= 1 && st.selectedItem <= 4) {
    topic = menu::kItems[static_cast<std::size_t>(st.selectedItem - 1)].helpTopic;
  }
  showHelp(sh, topic);
}

}  // namespace qz
