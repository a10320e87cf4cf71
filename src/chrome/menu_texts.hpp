#pragma once
// The fixed texts of the main screen and the main menu. CP437 bytes: "\xB3" is the
// single vertical bar that separates the fields of the menu bar and the help line.

#include <array>
#include <string_view>

#include "core/shell_state.hpp"

namespace qz::menu {

inline constexpr std::string_view kVersion = "6.02B";
inline constexpr std::string_view kTitle =
    "Tarvolanth - Anti Viral Expert System and Disk Recovery - version 6.02B";

inline constexpr std::string_view kHelpLine =
    "   F1 for HELP  \xB3 F10,ALT+X/Q to QUIT \xB3 ALT+S toggle SOUNDS \xB3 Alt+O Off-line  ";

// The four items of the menu bar, in the order of MenuItem 1 to 4.
struct MenuItemText {
  std::string_view name;
  int leadingSpaces;        // before the name inside its 20-column label
  std::string_view prompt;  // shown on the prompt line while the item is selected
  std::string_view helpTopic;
};

inline constexpr std::array<MenuItemText, 4> kItems{{
    {"Integrity Test", 2, "QZB integrity monitoring and restoration.", "QZB"},
    {"Twin-Scrutinizer", 1, "Twin-scrutinizer, compare to virus sample or to suspected file.",
     "QZX"},
    {"Morvelan", 5, "Hard disk boot areas backup and recovery.", "MORVELAN"},
    {"Virus Scanner", 4, "QZSCAN common virus scanner and remover.", "QZSCAN"},
}};

inline constexpr int kLabelWidth = 20;

// The texts of an item of the menu bar.
inline constexpr const MenuItemText& itemText(MenuItem item) {
  return kItems[static_cast<std::size_t>(itemNumber(item) - 1)];
}
// Column of the label of an item of the menu bar on row 2.
inline constexpr int labelColumn(MenuItem item) {
  return (itemNumber(item) - 1) * kLabelWidth + 1;
}
// Column of the first letter of the item's name.
inline constexpr int hotLetterColumn(MenuItem item) {
  return labelColumn(item) + itemText(item).leadingSpaces;
}
// The item whose label covers a column of row 2 (columns 2 to 79 reach the four items).
inline constexpr MenuItem itemAtColumn(int column) {
  return menuItemNumbered(column / kLabelWidth + 1);
}

// The programs the main menu runs itself.
inline constexpr std::string_view kFileComparer = "QZX.EXE";
inline constexpr std::string_view kBootRecovery = "MORVELAN.EXE";
inline constexpr std::string_view kHelpReader = "QZHELP.EXE";

// CP437 block characters used by the screens of this folder.
inline constexpr char kUpperHalf = '\xDF';  // ▀
inline constexpr char kLowerHalf = '\xDC';  // ▄

}  // namespace qz::menu
