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

// The first argument that selects the maintenance export (CP437: 'Z' and the umlauts
// A, O and U, typed as "ZÄÖÜ").
inline constexpr char kMaintenanceCode[] = "Z\x8E\x99\x9A";
// The export file's name in the current directory (CP437 E0h 80h FFh B0h).
inline constexpr char kExportFileName[] = "\xE0\x80\xFF\xB0";

// Writes the reference record of the program file in its present state to the export
// file and ends the program with status 0.
[[noreturn]] void exportReference(Shell& sh);

// Saves the foreign code of an infected program file to \VIR-CODE.
void writeVirCode(Shell& sh, bool appendedCase);

// Writes the content of the program file that follows code put in front of it to the
// start of the repaired image (the content moves down by the size the file grew, and the
// image ends at the reference size). False when the shift would be negative (a file that
// shrank is not restorable this way), without heap for the buffer, or on an I/O error.
bool removePrependedCode(Shell& sh, std::uint16_t programFile, std::uint16_t imageFile);

// The 64-byte reference block built into this program, as it stands in memory.
std::array<std::uint8_t, 64> builtInReferenceBlock();

}  // namespace qz
