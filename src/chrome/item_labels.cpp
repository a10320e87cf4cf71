#include <string>

#include "chrome/main_screen.hpp"
#include "chrome/menu_texts.hpp"

namespace qz {

// Each label: the item's leading spaces and name, spaces up to the 19th character, and the
// bar that ends it as the 20th.
void setItemLabels(Shell& sh) {
  for (std::size_t i = 0; i < menu::kItems.size(); ++i) {
    const auto& item = menu::kItems[i];
    std::string label(static_cast<std::size_t>(item.leadingSpaces), ' ');
    label += item.name;
    label.resize(menu::kLabelWidth - 1, ' ');
    label += '\xB3';
    sh.st.itemLabels[i] = label;
  }
}

}  // namespace qz
