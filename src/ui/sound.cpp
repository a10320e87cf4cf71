/*
 * Plays fixed speaker cues by setting frequencies in turn and switching the speaker off at the end
 * of each.
 */
#include "ui/sound.hpp"

namespace qz {

void beep(Shell& sh) {
  sh.pc.sound(600);
  sh.pc.delay(50);
  sh.pc.sound(400);
  sh.pc.delay(120);
  sh.pc.noSound();
}

void chirpUp(Shell& sh) {
  for (std::uint32_t hz = 400; hz <= 2000; hz += 2) sh.pc.sound(hz);
  sh.pc.delay(1);
  sh.pc.noSound();
}

void chirpDown(Shell& sh) {
  for (std::uint32_t hz = 2000; hz >= 400; hz -= 2) sh.pc.sound(hz);
  sh.pc.delay(1);
  sh.pc.noSound();
}

}  // namespace qz
