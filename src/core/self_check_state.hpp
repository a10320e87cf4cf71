#pragma once
// State of the program-file self-check, kept for the start-up steps that share it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/short_string.hpp"

namespace qz {

// Where a program file's size and image word are when its header cannot say it (the ELF
// program file of this platform): carried by the reference record beside the 15 words.
struct RecordPlacement {
  std::uint32_t fileSize = 0;         // the genuine file's size in bytes
  std::uint32_t imageWordOffset = 0;  // file offset of the image word
};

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
  // With injectedReference: the placement of an injected record of an ELF file.
  std::optional<RecordPlacement> injectedPlacement;

  // Set by Z when the reference record carries the size and image-word place itself.
  std::optional<RecordPlacement> referencePlacement;
  // The program file's values in its present state, for the maintenance export: its size,
  // and the placement when the file is an ELF executable.
  std::uint32_t exportFileSize = 0;
  std::optional<RecordPlacement> exportPlacement;
  // The name the program file carries right now while the check renames it (a rename
  // that fails leaves it under its old name, and the work goes on under that name).
  std::string fileName;
};

}  // namespace qz
