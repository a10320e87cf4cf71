/*
 * Redraws menu bar row 2 in three passes: all labels in menu-bar colours, the selected label over
 * them in selection colours, then each hot letter.
 */
#include <string>

#include "chrome/main_screen.hpp"
#include "chrome/menu_texts.hpp"
#include "ui/draw.hpp"

namespace qz {

void drawMenuBar(Shell& sh) {
  const auto& st = sh.st;
  const auto& c = st.elementColours;
  // With no selection the row is left as it stands.
  if (st.selectedItem == MenuItem::None) return;

  const auto labelOf = [&st](MenuItem item) -> const std::string& {
    return st.itemLabels[static_cast<std::size_t>(itemNumber(item) - 1)].str();
  };
  for (int number = 1; number <= 4; ++number) {
    const MenuItem item = menuItemNumbered(number);
    writeAt(sh, menu::labelColumn(item), 2, labelOf(item), c.menuBar.fg, c.menuBar.bg);
  }

  const MenuItem selected = st.selectedItem;
  // A selection other than the four menu-bar items highlights no label.
  const bool known = isMenuBarItem(selected);
  if (known) {
    // The selected label without its closing bar, which keeps the menu bar colour.
    writeAt(sh, menu::labelColumn(selected), 2, labelOf(selected).substr(0, menu::kLabelWidth - 1),
            c.menuSelectedText, c.menuSelected.bg);
  }

  // The hot letters mark the items.
  for (int number = 1; number <= 4; ++number) {
    const MenuItem item = menuItemNumbered(number);
    // Under the selected label the hot letter keeps the selection background, so the highlight has
    // no gap.
    const int bg = (known && item == selected) ? c.menuSelected.bg : c.menuBar.bg;
    writeAt(sh, menu::hotLetterColumn(item), 2, menu::itemText(item).name.substr(0, 1),
            c.menuSelected.fg, bg);
  }
}

}  // namespace qz
