#pragma once
#include <cstdint>
#include <string>

#include "core/shell.hpp"

namespace qz::selfcheck {

// Size of the buffer that moves the program's content into the repaired image.
inline constexpr std::size_t kMoveBuffer = 4096;

// Renames the program file to its base name, repairs it when a repair applies, and
// renames it back. The repaired image is built completely in a new file beside the program
// file first, and only then written over the program file (which keeps its name, stamp and
// attributes); a failure before that leaves the program file as it was, and a failure
// while writing it back puts the complete image in its place. True when the file was
// restored.
bool restoreProgramFile(Shell& sh);

// When the image could not be written over the program file: puts the image file itself in
// place of the program file (sh.self.fileName), with the given attributes and the archive
// bit. When a rename fails the program file keeps its name, and the image stays beside it
// as the one complete copy.
bool replaceProgramFile(Shell& sh, const std::string& imageName, std::uint8_t attributes);

}  // namespace qz::selfcheck
