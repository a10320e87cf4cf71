#include "platform/dos/dos_attributes.hpp"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos_fd.hpp"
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

// The whole file system has none (as opposed to this one entry refusing them).
bool fileSystemRefuses(int err) {
  return err == ENOTSUP || err == EOPNOTSUPP;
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

std::uint8_t DosAttributeStore::fromStored(const struct stat& st, const char* path,
                                           bool followLast) {
  const bool dir = S_ISDIR(st.st_mode);
  std::uint8_t attr = dir ? dos_attr::kDirectory : dos_attr::kArchive;
  if ((st.st_mode & S_IWUSR) == 0) attr |= dos_attr::kReadOnly;

  std::optional<std::uint8_t> stored;
  if (auto it = memory_.find({st.st_dev, st.st_ino}); it != memory_.end()) {
    stored = it->second;
  } else if (*path && !refusing_.count(st.st_dev)) {
    char buf[64];
    const ssize_t n = followLast ? getxattr(path, kXattrName, buf, sizeof buf)
                                 : lgetxattr(path, kXattrName, buf, sizeof buf);
    if (n > 0) {
      stored = parseDosAttrib(std::string_view(buf, static_cast<std::size_t>(n)));
    } else if (n < 0 && fileSystemRefuses(errno)) {
      refusing_.insert(st.st_dev);
    }
  }
  if (stored) attr = static_cast<std::uint8_t>((attr & ~kStoredBits) | (*stored & kStoredBits));
  return attr;
}

std::uint8_t DosAttributeStore::readAt(int dirFd, std::string_view name, const struct stat& st) {
  return fromStored(st, FdPath(dirFd, name).c_str(), false);
}

std::uint8_t DosAttributeStore::readFd(int fd, const struct stat& st) {
  return fromStored(st, FdPath(fd).c_str(), true);
}

int DosAttributeStore::store(const struct stat& st, const char* path, bool followLast,
                             std::uint8_t attr) {
  const auto bits = static_cast<std::uint8_t>(attr & kStoredBits);
  int err = ENOTSUP;
  if (*path && !refusing_.count(st.st_dev)) {
    char text[8];
    const int len = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
    const int rc = followLast ? setxattr(path, kXattrName, text, static_cast<std::size_t>(len), 0)
                              : lsetxattr(path, kXattrName, text, static_cast<std::size_t>(len), 0);
    if (rc == 0) {
      memory_.erase({st.st_dev, st.st_ino});
      return 0;
    }
    err = errno;
    if (fileSystemRefuses(err)) refusing_.insert(st.st_dev);
  }
  if (!refusesXattr(err)) return err;
  memory_[{st.st_dev, st.st_ino}] = bits;
  return 0;
}

int DosAttributeStore::writeAt(int dirFd, std::string_view name, const struct stat& st,
                               std::uint8_t attr) {
  return store(st, FdPath(dirFd, name).c_str(), false, attr);
}

int DosAttributeStore::writeFd(int fd, const struct stat& st, std::uint8_t attr) {
  return store(st, FdPath(fd).c_str(), true, attr);
}

void DosAttributeStore::forget(const struct stat& st) {
  memory_.erase({st.st_dev, st.st_ino});
}

}  // namespace qz::platform
