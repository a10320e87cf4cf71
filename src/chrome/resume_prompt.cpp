#include "chrome/free_space.hpp"
#include "chrome/launcher.hpp"
#include "ui/prompts.hpp"

namespace qz {

// The child's last screen stays up until the user has read it; then the free space of the
// tools' drive is measured again so that a loss can be reported.
void pressAnyKeyToResume(Shell& sh) {
  const auto& roles = sh.tk.roles;
  centredMessage(sh, "Press any key to resume", 24, roles.lightMagenta, 15, roles.magenta, 5000);
  sh.st.targetFreeBefore = sh.st.targetFree > 0 ? sh.st.targetFree : 0;
  measureTargetFree(sh);
}

}  // namespace qz
