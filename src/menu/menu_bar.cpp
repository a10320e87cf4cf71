/*
 * Paints the four menu-bar labels on row 2 in three passes. First all labels go in the bar
 * colours, then the selected one again in the selection colours, and last each item's first name
 * letter as its hot letter.
 */
#include <string>

#include "menu/main_screen.hpp"
#include "menu/menu_texts.hpp"
#include "ui/draw.hpp"

namespace qz {

void drawMenuBar(Shell& sh) {
  const auto& st = sh.st;
  const auto& c = st.elementColours;
  // Nothing is drawn while no item is selected, that is, while the value is 0.
  if (st.selectedItem == 0) return;

  for (int item = 1; item <= 4; ++item) {
    writeAt(sh, menu::labelColumn(item), 2, st.itemLabels[static_cast<std::size_t>(item - 1)],
            c.menuBar.fg, c.menuBar.bg);
  }

  const int selected = st.selectedItem;
  const bool known = selected >= 1 && selected <= 4;
  if (known) {
    // The selected label without its closing bar, which keeps the menu bar colour.
    const std::string& label = st.itemLabels[static_cast<std::size_t>(selected - 1)];
    writeAt(sh, menu::labelColumn(selected), 2, label.substr(0, menu::kLabelWidth - 1),
            c.menuSelectedText, c.menuSelected.bg);
  }

  // The hot letters mark the items.
  for (int item = 1; item <= 4; ++item) {
    const auto& text = menu::kItems[static_cast<std::size_t>(item - 1)];
    // The hot letter keeps the background its label was just given.
    const int bg = (known && item == selected) ? c.menuSelected.bg : c.menuBar.bg;
    writeAt(sh, menu::hotLetterColumn(item), 2, text.name.substr(0, 1), c.menuSelected.fg, bg);
  }
}

}  // namespace qz
