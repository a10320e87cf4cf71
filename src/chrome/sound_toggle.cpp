/*
 * Flips soundOn; only switching sound on plays the rising chirp.
 */
#include "chrome/screen_chrome.hpp"
#include "ui/sound.hpp"

namespace qz {

void toggleSound(Shell& sh) {
  sh.st.soundOn = !sh.st.soundOn;
  if (sh.st.soundOn) chirpUp(sh);
}

}  // namespace qz
