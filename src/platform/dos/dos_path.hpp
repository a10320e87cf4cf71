#pragma once
// Resolution of a DOS path text against the current directories: a pure function of the
// text and the drive table, no host access. It yields the drive and the canonical list of
// upper-case 8.3 components ("." and ".." worked out, never above the root), or an error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"

namespace qz::platform {

// Longest directory text DOS keeps for a drive ("\DIR\SUB", without the drive letter).
inline constexpr std::size_t kMaxDosDirText = 64;

struct DosPathContext {
  char currentDrive = 'C';
  // Current directory (components) of every configured drive; null where there is none.
  std::array<const std::vector<std::string>*, 26> currentDirs{};
};

struct DosPath {
  std::uint16_t error = 0;  // 0, 3 (bad form or too long), 15 (no such drive)
  char drive = 0;
  std::vector<std::string> components;
  // The text names a folder only: it ended in "\" or "/", or was a drive and colon alone.
  bool folderOnly = false;
};

// Wildcards are accepted in the last component only, and only when allowed.
DosPath parseDosPath(std::string_view text, const DosPathContext& context, bool allowWildcards);

// "C:\DIR\NAME"; the root is "C:\".
std::string formatDosPath(char drive, const std::vector<std::string>& components,
                          std::size_t count = static_cast<std::size_t>(-1));
// Length of "\DIR\SUB" for the first count components (1 for the root).
std::size_t dosDirTextLength(const std::vector<std::string>& components, std::size_t count);

// Directory (with its backslash or colon), name and extension (with its dot) of a text.
DosSplitPath splitDosPath(std::string_view path);

}  // namespace qz::platform
