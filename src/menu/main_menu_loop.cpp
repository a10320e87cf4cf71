#include <string>

#include "menu/main_menu.hpp"
#include "menu/main_menu_keys.hpp"
#include "menu/main_screen.hpp"
#include "menu/menu_texts.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

constexpr std::uint8_t kStartSelected = 7;

std::string_view promptFor(int item) {
  if (item < 1 || item > 4) return {};
  return menu::kItems[static_cast<std::size_t>(item - 1)].prompt;
}

}  // namespace

void runMainMenu(Shell& sh, std::uint8_t startAction) {
  auto& st = sh.st;

  showMouse(sh);
  writeAt(sh, 1, 3, std::string(80, menu::kUpperHalf), st.elementColours.desktop.fg, 7);
  closeWindows(sh, st.windowDepth);

  if (startAction == 1 || startAction == 2 || startAction == 4) {
    dispatchItem(sh, startAction);
  } else if (startAction == kStartSelected) {
    st.selectionMode = 'T';
    dispatchItem(sh, kStartSelected);
  }

  for (;;) {
    drawMenuBar(sh);
    writeAt(sh, 45, 13, st.sigFileName + std::string(12, ' '), sh.tk.roles.black,
            st.elementColours.panelText.bg);
    showPrompt(sh, promptFor(st.selectedItem));
    if (pollGoButton(sh)) {
      dispatchItem(sh, kStartSelected);
      continue;
    }
    st.lastKey = readKeyOrButton(sh);
    st.lastKeyChar = upperChar(static_cast<char>(st.lastKey & 0xFF));
    menu::actOnMainMenuKey(sh);
  }
}

}  // namespace qz
