#pragma once
// Walking a directory tree through the DOS services: each directory once, its files and
// its subdirectories in the stable order DOS lists them, parents before children.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"

namespace qz::tools {

struct DirListing {
  std::string dir;  // full path with its trailing backslash, e.g. "C:\DOS\"
  std::vector<platform::DosFindEntry> files;
  std::vector<std::string> subdirs;  // names, without "." and ".."
  std::uint16_t error = 0;           // the directory could not be listed
};

// Lists one directory: files of every attribute (hidden and system too), subdirectories
// apart; the volume label never.
DirListing listDirectory(platform::Dos& dos, std::string_view dir);

// The canonical form of a directory path with its trailing backslash ("C:\DOS\", "C:\"),
// or nothing when it does not name an existing directory.
std::optional<std::string> existingDirectory(platform::Dos& dos, std::string_view path);

// Visits dir and every directory below it, depth first. skipDir(parentDir, name) can keep a
// subdirectory (and all below it) out. Paths longer than DOS allows (127 characters) are
// not entered.
void walkTree(platform::Dos& dos, std::string_view dir,
              const std::function<bool(const std::string&, const std::string&)>& skipDir,
              const std::function<void(const DirListing&)>& visit);

// DOS wildcard match of a name against a pattern such as "*.EXE" or "FOO?.COM" (upper case,
// 8.3 rules: the name part and the extension are matched separately).
bool matchesDosPattern(std::string_view name, std::string_view pattern);

// Upper-cased copy (ASCII letters only, as DOS names are kept).
std::string upperAscii(std::string_view text);

}  // namespace qz::tools
