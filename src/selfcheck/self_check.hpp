#pragma once
// Check and repair of the shell's own program file at start-up.

#include <array>
#include <cstdint>
#include <string>

#include "core/shell.hpp"

namespace qz {

// The reference record: 14 header words of the genuine file and the image word.
struct SelfReference {
  std::array<std::uint16_t, 15> words{};  // words[0] is word 1
};

void checkOwnFileAndCompanion(Shell& sh);
void Z(Shell& sh);
void readOwnFile(Shell& sh);
void selfCheck(Shell& sh, bool haltAfter);
bool hasForceRestoreOption(Shell& sh);

}  // namespace qz
