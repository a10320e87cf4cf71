#pragma once
// Keeps the mouse cursor off the screen for the lifetime of a scope when it was shown, so
// that a direct write into video memory never lands under the driver's saved cell.

#include "core/shell.hpp"
#include "ui/input.hpp"

namespace qz {

class MouseHidden {
 public:
  explicit MouseHidden(Shell& sh) : sh_(sh), wasShown_(sh.tk.mouseShown) {
    if (wasShown_) hideMouse(sh_);
  }
  ~MouseHidden() {
    if (wasShown_) showMouse(sh_);
  }
  MouseHidden(const MouseHidden&) = delete;
  MouseHidden& operator=(const MouseHidden&) = delete;

 private:
  Shell& sh_;
  bool wasShown_;
};

}  // namespace qz
