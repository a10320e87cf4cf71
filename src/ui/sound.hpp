#pragma once
// The sound cues on the PC speaker. They always play; callers check soundOn where a sound
// follows that setting.

#include "core/shell.hpp"

namespace qz {

void beep(Shell& sh);       // 600 Hz 50 ms, 400 Hz 120 ms
void chirpUp(Shell& sh);    // 400 to 2000 Hz in steps of 2 Hz, then 1 ms
void chirpDown(Shell& sh);  // 2000 down to 400 Hz

}  // namespace qz
