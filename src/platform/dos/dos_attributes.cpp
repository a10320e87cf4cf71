#include "platform/dos/dos_attributes.hpp"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_types.hpp"

namespace qz::platform {

namespace {

constexpr const char* kXattrName = "user.DOSATTRIB";
constexpr std::uint8_t kStoredBits = dos_attr::kHidden | dos_attr::kSystem | dos_attr::kArchive;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Errors that mean "this file system (or this kind of entry) keeps no such attribute".
bool refusesXattr(int err) {
  return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM || err == EACCES;
}

}  // namespace

std::optional<std::uint8_t> parseDosAttrib(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) {
    return std::nullopt;
  }
  unsigned v = 0;
  std::size_t digits = 0;
  for (std::size_t i = 2; i < value.size() && hexValue(value[i]) >= 0 && digits < 8;
       ++i, ++digits) {
    v = v * 16 + static_cast<unsigned>(hexValue(value[i]));
  }
  if (digits == 0) return std::nullopt;
  if (digits < value.size() - 2 && value[2 + digits] != '\0') return std::nullopt;
  return static_cast<std::uint8_t>(v & 0xFF);
}

std::uint8_t DosAttributeStore::read(const std::string& hostPath, const struct stat& st,
                                     bool followLink) {
  const bool dir = S_ISDIR(st.st_mode);
  std::uint8_t attr = dir ? dos_attr::kDirectory : dos_attr::kArchive;
  if ((st.st_mode & S_IWUSR) == 0) attr |= dos_attr::kReadOnly;

  std::optional<std::uint8_t> stored;
  if (auto it = memory_.find({st.st_dev, st.st_ino}); it != memory_.end()) {
    stored = it->second;
  } else {
    char buf[64];
    const ssize_t n = followLink ? getxattr(hostPath.c_str(), kXattrName, buf, sizeof buf)
                                 : lgetxattr(hostPath.c_str(), kXattrName, buf, sizeof buf);
    if (n > 0) stored = parseDosAttrib(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  if (stored) attr = static_cast<std::uint8_t>((attr & ~kStoredBits) | (*stored & kStoredBits));
  return attr;
}

int DosAttributeStore::writeStored(const std::string& hostPath, const struct stat& st,
                                   std::uint8_t attr, bool followLink) {
  const auto bits = static_cast<std::uint8_t>(attr & kStoredBits);
  char text[8];
  const int len = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
  const int rc =
      followLink ? setxattr(hostPath.c_str(), kXattrName, text, static_cast<std::size_t>(len), 0)
                 : lsetxattr(hostPath.c_str(), kXattrName, text, static_cast<std::size_t>(len), 0);
  if (rc == 0) {
    memory_.erase({st.st_dev, st.st_ino});
    return 0;
  }
  const int err = errno;
  if (!refusesXattr(err)) return err;
  memory_[{st.st_dev, st.st_ino}] = bits;
  return 0;
}

void DosAttributeStore::forget(const struct stat& st) {
  memory_.erase({st.st_dev, st.st_ino});
}

}  // namespace qz::platform
