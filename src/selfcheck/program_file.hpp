#pragma once
// DOS file helpers shared by the self-check steps: exact reads at an offset, range copies
// through a heap buffer, and the renames of the program file to its base name and back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/shell.hpp"
#include "selfcheck/program_image.hpp"

namespace qz::selfcheck {

// Open modes taken from the shell's default (sharing bits kept).
std::uint8_t readWriteMode(const Shell& sh);
std::uint8_t readOnlyMode(const Shell& sh);

// Reads exactly n bytes at an offset; false on an error or a short read.
bool readAt(Shell& sh, std::uint16_t handle, std::uint32_t offset, std::uint8_t* out,
            std::uint32_t n);
std::optional<std::uint16_t> readWordAt(Shell& sh, std::uint16_t handle, std::int64_t offset);
// Writes all n bytes at the handle's position; false on an error or a short write.
bool writeAll(Shell& sh, std::uint16_t handle, const std::uint8_t* data, std::uint32_t n);
// Copies the bytes [from, to) of source to target's position, through buffer.
bool copyRange(Shell& sh, std::uint16_t source, std::uint32_t from, std::uint32_t to,
               std::uint16_t target, std::vector<std::uint8_t>& buffer);
// A reader for the pure image code, over an open handle.
selfref::ReadAt readerOf(Shell& sh, std::uint16_t handle);

// The path less its last three characters (the extension letters; the dot stays).
std::string withoutLastThree(const std::string& path);

// Renames the program file from its full name (basePath + "EXE") to basePath. Only a file
// that carries that name is renamed; a failed rename leaves it under its old name, and
// sh.self.fileName always names the file where it is.
void renameToBase(Shell& sh);
// Renames it back from basePath to basePath + "EXE" when renameToBase moved it. Also the
// shell's way out: a run that ends inside the rename window leaves the file under its name.
void renameBack(Shell& sh);

// Whether the file fullPath exists (any attribute but directory). While the file stands
// under its name without the extension letters instead (another instance of the program
// is inside its own rename window), waits a little and looks again, up to kRenameWaitMs.
bool programFileFound(Shell& sh, const std::string& fullPath);
inline constexpr std::uint32_t kRenameWaitStepMs = 100;
inline constexpr std::uint32_t kRenameWaitMs = 3000;

}  // namespace qz::selfcheck
