#pragma once
// DOS attribute bytes of host entries. Read-only is the owner-write bit of the host mode,
// directory the host type; hidden, system and archive live in the extended attribute
// user.DOSATTRIB as hex text ("0x21", the form other DOS-on-Unix layers use), or in memory
// where the file system refuses extended attributes.

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qz::platform {

// The value of a user.DOSATTRIB attribute: "0x" and hex digits, with or without a trailing
// NUL (and whatever binary data may follow it).
std::optional<std::uint8_t> parseDosAttrib(std::string_view value);

class DosAttributeStore {
 public:
  // The full attribute byte of an entry; followLink reads through a symbolic link.
  std::uint8_t read(const std::string& hostPath, const struct stat& st, bool followLink);
  // Stores the hidden, system and archive bits (read-only and directory are set by the
  // caller through the host mode). Returns 0 or an errno value.
  int writeStored(const std::string& hostPath, const struct stat& st, std::uint8_t attr,
                  bool followLink);
  void forget(const struct stat& st);

 private:
  using Key = std::pair<dev_t, ino_t>;
  std::map<Key, std::uint8_t> memory_;
};

}  // namespace qz::platform
