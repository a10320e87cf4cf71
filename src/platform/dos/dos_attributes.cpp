/*
 * Keeps the DOS hidden, system and archive bits of host entries as hex text in the
 * "user.DOSATTRIB" extended attribute. The directory and read-only bits come from the file mode.
 * When a file system or an entry refuses the attribute, the bits are kept in memory per device and
 * inode instead, and a device found refusing is not asked again. Reads look in that memory before
 * the host, and a successful host write drops the memory entry. Entries are reached by folder
 * descriptor and name, through getxattrat and setxattrat while the kernel has them, otherwise
 * through a /proc name.
 */
#include "platform/dos/dos_attributes.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/dos/dos_fd.hpp"
#include "platform/dos_types.hpp"

namespace qz::platform {

namespace {

constexpr const char* kXattrName = "user.DOSATTRIB";
// Only these three bits are stored. Directory and read-only always come from the mode, so a stored
// value cannot change them.
constexpr std::uint8_t kStoredBits = dos_attr::kHidden | dos_attr::kSystem | dos_attr::kArchive;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Errors that mean "this file system (or this kind of entry) keeps no such attribute".
bool refusesXattr(int err) {
  // EPERM and EACCES refuse one entry only; fileSystemRefuses decides whether the whole device
  // gets marked.
  return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM || err == EACCES;
}

// The whole file system has none (as opposed to this one entry refusing them).
bool fileSystemRefuses(int err) {
  return err == ENOTSUP || err == EOPNOTSUPP;
}

// getxattrat and setxattrat (Linux 6.13): the entry named by a folder descriptor and a name,
// without going through a /proc name. Older kernels answer ENOSYS, and the /proc name is
// used from then on. An entry's own descriptor may be an O_PATH one, which these calls
// refuse: it always goes through its /proc name.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr long kSetxattrat = 463;
constexpr long kGetxattrat = 464;
// This flag is shared by every store: the first ENOSYS turns the calls off for the rest of the
// process.
bool haveXattrat = true;
#else
constexpr long kSetxattrat = -1;
constexpr long kGetxattrat = -1;
bool haveXattrat = false;
#endif

struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

// The value of the attribute: its length, or -1 with errno set.
ssize_t getAt(int dirFd, const char* name, int atFlags, char* buf, std::size_t size,
              bool followLast) {
  // An empty name means the descriptor itself, which may be O_PATH, so that case always takes the
  // /proc route.
  if (haveXattrat && *name) {
    XattrArgs args{reinterpret_cast<std::uintptr_t>(buf), static_cast<std::uint32_t>(size), 0};
    const long n = ::syscall(kGetxattrat, dirFd, name, atFlags, kXattrName, &args, sizeof args);
    // Any answer except ENOSYS, success or failure, is final.
    if (n >= 0 || errno != ENOSYS) return n;
    haveXattrat = false;
  }
  const FdPath path = *name ? FdPath(dirFd, name) : FdPath(dirFd);
  return followLast ? getxattr(path.c_str(), kXattrName, buf, size)
                    : lgetxattr(path.c_str(), kXattrName, buf, size);
}

int setAt(int dirFd, const char* name, int atFlags, const char* text, std::size_t len,
          bool followLast) {
  if (haveXattrat && *name) {
    XattrArgs args{reinterpret_cast<std::uintptr_t>(text), static_cast<std::uint32_t>(len), 0};
    const long rc = ::syscall(kSetxattrat, dirFd, name, atFlags, kXattrName, &args, sizeof args);
    if (rc == 0 || errno != ENOSYS) return static_cast<int>(rc);
    haveXattrat = false;
  }
  const FdPath path = *name ? FdPath(dirFd, name) : FdPath(dirFd);
  return followLast ? setxattr(path.c_str(), kXattrName, text, len, 0)
                    : lsetxattr(path.c_str(), kXattrName, text, len, 0);
}

}  // namespace

std::optional<std::uint8_t> parseDosAttrib(std::string_view value) {
  if (value.size() < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) {
    return std::nullopt;
  }
  unsigned v = 0;
  std::size_t digits = 0;
  // Reads at most 8 hex digits and stops at the first character that is not one.
  for (std::size_t i = 2; i < value.size() && hexValue(value[i]) >= 0 && digits < 8;
       ++i, ++digits) {
    v = v * 16 + static_cast<unsigned>(hexValue(value[i]));
  }
  if (digits == 0) return std::nullopt;
  // Only a NUL may follow the digits: "0x20" and "0x20\0" parse, "0x2g" does not. Only the low
  // byte of the value is kept.
  if (digits < value.size() - 2 && value[2 + digits] != '\0') return std::nullopt;
  return static_cast<std::uint8_t>(v & 0xFF);
}

std::uint8_t DosAttributeStore::fromStored(const struct stat& st, int dirFd, const char* name,
                                           bool followLast) {
  const bool dir = S_ISDIR(st.st_mode);
  // With nothing stored, a file shows as archive and a directory as directory. Either also gets
  // read-only when the owner cannot write.
  std::uint8_t attr = dir ? dos_attr::kDirectory : dos_attr::kArchive;
  if ((st.st_mode & S_IWUSR) == 0) attr |= dos_attr::kReadOnly;

  std::optional<std::uint8_t> stored;
  if (auto it = memory_.find({st.st_dev, st.st_ino}); it != memory_.end()) {
    stored = it->second;
  } else if (!refusing_.count(st.st_dev)) {
    char buf[64];
    const ssize_t n = getAt(dirFd, name, followLast ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW, buf,
                            sizeof buf, followLast);
    // A value that does not parse, an empty value or a failed read leaves the defaults. Only a
    // whole-file-system refusal marks the device.
    if (n > 0) {
      stored = parseDosAttrib(std::string_view(buf, static_cast<std::size_t>(n)));
    } else if (n < 0 && fileSystemRefuses(errno)) {
      refusing_.insert(st.st_dev);
    }
  }
  // The stored hidden, system and archive bits replace the defaults. A file whose stored value
  // lacks archive therefore loses its archive flag.
  if (stored) attr = static_cast<std::uint8_t>((attr & ~kStoredBits) | (*stored & kStoredBits));
  return attr;
}

std::uint8_t DosAttributeStore::readAt(int dirFd, std::string_view name, const struct stat& st) {
  return fromStored(st, dirFd, std::string(name).c_str(), false);
}

std::uint8_t DosAttributeStore::readFd(int fd, const struct stat& st) {
  return fromStored(st, fd, "", true);
}

int DosAttributeStore::store(const struct stat& st, int dirFd, const char* name, bool followLast,
                             std::uint8_t attr) {
  const auto bits = static_cast<std::uint8_t>(attr & kStoredBits);
  // A device already known to refuse skips the host and goes straight to memory.
  int err = ENOTSUP;
  if (!refusing_.count(st.st_dev)) {
    char text[8];
    const int len = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(bits));
    const int rc = setAt(dirFd, name, followLast ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW, text,
                         static_cast<std::size_t>(len), followLast);
    if (rc == 0) {
      // Dropping the memory entry lets later reads see the host's value, which fromStored consults
      // only when memory has none.
      memory_.erase({st.st_dev, st.st_ino});
      return 0;
    }
    err = errno;
    if (fileSystemRefuses(err)) refusing_.insert(st.st_dev);
  }
  // Other errors are returned as errno values. Refusals are absorbed: the bits are kept in memory
  // and the caller gets 0.
  if (!refusesXattr(err)) return err;
  memory_[{st.st_dev, st.st_ino}] = bits;
  return 0;
}

int DosAttributeStore::writeAt(int dirFd, std::string_view name, const struct stat& st,
                               std::uint8_t attr) {
  return store(st, dirFd, std::string(name).c_str(), false, attr);
}

int DosAttributeStore::writeFd(int fd, const struct stat& st, std::uint8_t attr) {
  return store(st, fd, "", true, attr);
}

// Only the remembered bits for this device and inode are dropped; a value stored on the host
// stays.
void DosAttributeStore::forget(const struct stat& st) {
  memory_.erase({st.st_dev, st.st_ino});
}

}  // namespace qz::platform
