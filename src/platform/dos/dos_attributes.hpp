#pragma once
// DOS attribute bytes of host entries. Read-only is the owner-write bit of the host mode,
// directory the host type; hidden, system and archive live in the extended attribute
// user.DOSATTRIB as hex text ("0x21", the form other DOS-on-Unix layers use), or in memory
// where the file system refuses extended attributes.
//
// Entries are named by a descriptor: the folder's and the entry's name in it (a symbolic
// link there is never followed), or the entry's own descriptor (any kind, O_PATH included).
// A file system that refuses user extended attributes is remembered, and never asked again.

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace qz::platform {

// The value of a user.DOSATTRIB attribute: "0x" and hex digits, with or without a trailing
// NUL (and whatever binary data may follow it).
std::optional<std::uint8_t> parseDosAttrib(std::string_view value);

class DosAttributeStore {
 public:
  // The full attribute byte of the entry name in the folder dirFd (never through a link).
  std::uint8_t readAt(int dirFd, std::string_view name, const struct stat& st);
  // The full attribute byte of the file or folder a descriptor stands for.
  std::uint8_t readFd(int fd, const struct stat& st);
  // Store the hidden, system and archive bits (read-only and directory are set by the
  // caller through the host mode). Return 0 or an errno value.
  int writeAt(int dirFd, std::string_view name, const struct stat& st, std::uint8_t attr);
  int writeFd(int fd, const struct stat& st, std::uint8_t attr);
  void forget(const struct stat& st);

 private:
  // The entry is name in the folder dirFd (never through a link), or dirFd itself when
  // name is empty (followLast then reads through the descriptor's magic link).
  std::uint8_t fromStored(const struct stat& st, int dirFd, const char* name, bool followLast);
  int store(const struct stat& st, int dirFd, const char* name, bool followLast, std::uint8_t attr);

  using Key = std::pair<dev_t, ino_t>;
  std::map<Key, std::uint8_t> memory_;
  std::set<dev_t> refusing_;  // file systems without user extended attributes
};

}  // namespace qz::platform
