#pragma once
// State of the program-file self-check, kept for the start-up steps that share it.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/short_string.hpp"

namespace qz {

struct SelfCheckState {
  ShortString<79> ownPath;
  ShortString<255> basePath;
  std::array<std::uint16_t, 14> currentHeader{};
  std::uint16_t exportImageWord = 0;
  std::array<std::uint16_t, 15> selfReference{};  // [0] is word 1, [14] the image word
  std::uint32_t referenceSize = 0;
  std::uint32_t currentSize = 0;
  bool restored = false;
  // When set, Z takes the reference record from here instead of the one built into the
  // program (tests use MZ fixtures of their own).
  std::optional<std::array<std::uint16_t, 15>> injectedReference;
};

}  // namespace qz
