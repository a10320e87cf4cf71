// Files and folders by name: rename, delete, attributes, make and remove directory. Each
// works through the descriptor of the folder its path led to.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_errno.hpp"
#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

// Any bit outside these four makes setAttr refuse with access denied before the path is looked up.
constexpr std::uint8_t kSettableAttrs =
    dos_attr::kReadOnly | dos_attr::kHidden | dos_attr::kSystem | dos_attr::kArchive;

// An existing entry named by a path with a name part: error 3 for the root or a folder-only
// text, 2 when the last component does not exist.
std::uint16_t requireEntry(const DosTarget& t) {
  if (t.isRoot() || t.path.folderOnly) return dos_error::kPathNotFound;
  if (!t.entry) return dos_error::kFileNotFound;
  return dos_error::kNone;
}

// Renames without replacing whatever stands at the new host name.
int renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  // RENAME_NOREPLACE checks and renames in one step, so an entry that appears at the target
  // meanwhile is not overwritten.
  if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // EINVAL or ENOSYS means this host does not offer the flag; every other errno is final.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st {};
  // The fallback looks at the target without following a link, so even a dangling link there
  // counts as taken; the check and the rename are then two separate steps.
  if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// A file that takes the place of one with a host name of its own gets that name's mode
// bits back (the owner-write bit stays the new file's: it is the DOS read-only attribute).
static void carryMode(int dirFd, const std::string& name, mode_t carried) {
  UniqueFd fd(::openat(dirFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Example: carried 0640 and a new file of 0444 give (0640 & ~0200) | 0 = 0440; group and other
  // bits come from the old name, owner-write from the new file.
  const mode_t mode = (carried & ~S_IWUSR) | (st.st_mode & S_IWUSR);
  // chmod goes through the descriptor's /proc name, so it changes exactly the file opened above.
  if (mode != (st.st_mode & 07777)) ::chmod(FdPath(fd.get()).c_str(), mode);
}

std::uint16_t Dos::rename(std::string_view from, std::string_view to) {
  auto& m = *impl_;
  DosTarget src;
  if (const auto err = m.locate(from, false, src)) return m.fail(err);
  if (const auto err = requireEntry(src)) return m.fail(err);
  DosTarget dst;
  if (const auto err = m.locate(to, false, dst)) return m.fail(err);
  // The new name must name an entry: a root or a folder-only target is a path error.
  if (dst.isRoot() || dst.path.folderOnly) return m.fail(dos_error::kPathNotFound);
  // Both paths must lie on the same DOS drive, whatever the host layout.
  if (src.path.drive != dst.path.drive) return m.fail(dos_error::kNotSameDevice);
  if (m.writeProtected(*src.drive)) return m.fail(dos_error::kWriteProtected);
  // An existing target is never replaced, and no host entry is ever given a device name.
  if (dst.entry || dosname::isDeviceName(dst.name())) return m.fail(dos_error::kAccessDenied);

  struct stat st {};
  int err = 0;
  if (!m.entryPath(src, st, err).valid()) return m.fail(dosErrorFromErrno(err));
  // The DOS read-only attribute is the missing owner-write bit, checked here by the layer itself.
  if ((st.st_mode & S_IWUSR) == 0) return m.fail(dos_error::kAccessDenied);
  // Equal folder keys mean both names are in one folder, a plain rename in place.
  const bool moved = !(src.key == dst.key);
  const bool isDir = src.entry->isDir();
  if (isDir && (moved || m.holdsCurrentDirectory(src.entryHostPath()))) {
    // Directories are renamed in place only, and never while some drive is inside them.
    return m.fail(dos_error::kAccessDenied);
  }
  const std::string fromName(src.hostName());
  std::optional<mode_t> carried;
  // carried is filled when the new name takes the place of one that had a host name of its own.
  const std::string toName = m.hostNameForNew(dst.key, dst.name(), &carried);
  if (const int e = renameNoReplace(src.folderFd.get(), fromName, dst.folderFd.get(), toName)) {
    return m.fail(dosErrorFromErrno(e));
  }
  // Directories keep their own mode bits.
  if (carried && !isDir) carryMode(dst.folderFd.get(), toName, *carried);
  m.noteDeparture(src, st);
  // The destination's folder and entry were read before the rename and are dropped here, before
  // the change is noted.
  dst.folder.reset();
  dst.entry = nullptr;
  m.noteChange(src, fromName);
  m.noteChange(dst, toName);
  // A move between folders may cross into or out of a drive that maps a subfolder.
  if (moved) m.forgetStoredBytes();
  return dos_error::kNone;
}

std::uint16_t Dos::erase(std::string_view path) {
  auto& m = *impl_;
  DosTarget t;
  if (const auto err = m.locate(path, false, t)) return m.fail(err);
  if (const auto err = requireEntry(t)) return m.fail(err);
  // erase removes files only; folders go through rmDir.
  if (t.entry->isDir()) return m.fail(dos_error::kAccessDenied);
  if (m.writeProtected(*t.drive)) return m.fail(dos_error::kWriteProtected);
  struct stat st {};
  int err = 0;
  if (!m.entryPath(t, st, err).valid()) return m.fail(dosErrorFromErrno(err));
  if ((st.st_mode & S_IWUSR) == 0) return m.fail(dos_error::kAccessDenied);
  const std::string name(t.hostName());
  if (::unlinkat(t.folderFd.get(), name.c_str(), 0) != 0) return m.fail(dosErrorFromErrno(errno));
  // Stored attributes are dropped only when this was the file's last host name; other hard links
  // keep them.
  if (st.st_nlink <= 1) m.attributes.forget(st);
  // Stored bytes are subtracted only for an entry not reached through a link.
  if (!t.entry->viaLink()) {
    m.addStoredBytes(t.entryHostPath(), -static_cast<std::int64_t>(st.st_size));
  }
  m.noteDeparture(t, st);
  m.noteChange(t, name);
  return dos_error::kNone;
}

std::uint16_t Dos::getAttr(std::string_view path, std::uint8_t& attr) {
  auto& m = *impl_;
  attr = 0;
  DosTarget t;
  if (const auto err = m.locate(path, false, t)) return m.fail(err);
  if (const auto err = requireEntry(t)) return m.fail(err);
  struct stat st {};
  int err = 0;
  const UniqueFd fd = m.entryPath(t, st, err);
  if (!fd.valid()) return m.fail(dosErrorFromErrno(err));
  attr = m.attributes.readFd(fd.get(), st);
  return dos_error::kNone;
}

std::uint16_t Dos::setAttr(std::string_view path, std::uint8_t attr) {
  auto& m = *impl_;
  if (attr & ~kSettableAttrs) return m.fail(dos_error::kAccessDenied);
  DosTarget t;
  if (const auto err = m.locate(path, false, t)) return m.fail(err);
  if (const auto err = requireEntry(t)) return m.fail(err);
  if (m.writeProtected(*t.drive)) return m.fail(dos_error::kWriteProtected);
  struct stat st {};
  int err = 0;
  const UniqueFd fd = m.entryPath(t, st, err);
  if (!fd.valid()) return m.fail(dosErrorFromErrno(err));
  const FdPath where(fd.get());
  const mode_t mode = st.st_mode & 07777;
  // The extended attribute is written while the entry is still (or already) writable.
  if (attr & dos_attr::kReadOnly) {
    err = m.attributes.writeFd(fd.get(), st, attr);
    if (!err && (mode & 0222) && ::chmod(where.c_str(), mode & ~0222) != 0) err = errno;
  } else {
    if (!(mode & S_IWUSR) && ::chmod(where.c_str(), mode | S_IWUSR) != 0) err = errno;
    if (!err) err = m.attributes.writeFd(fd.get(), st, attr);
  }
  // The change is noted even when a step failed, since the mode or the attribute may already have
  // changed.
  m.noteChange(t, std::string(t.hostName()));
  return err ? m.fail(dosErrorFromErrno(err)) : dos_error::kNone;
}

std::uint16_t Dos::mkDir(std::string_view path) {
  auto& m = *impl_;
  const DosPath p = m.parse(path, false);
  if (p.error) return m.fail(p.error);
  // No components means the root, which cannot be made.
  if (p.components.empty()) return m.fail(dos_error::kAccessDenied);
  // The same length limit chDir applies, so a folder made here can also be made current.
  if (dosDirTextLength(p.components, p.components.size()) > kMaxDosDirText) {
    return m.fail(dos_error::kPathNotFound);
  }
  DosTarget t;
  if (const auto err = m.locate(p, t)) return m.fail(err);
  if (m.writeProtected(*t.drive)) return m.fail(dos_error::kWriteProtected);
  if (t.entry || dosname::isDeviceName(t.name())) return m.fail(dos_error::kAccessDenied);
  const std::string name = m.hostNameForNew(t.key, t.name());
  // The 0777 mode is narrowed by the host umask.
  if (::mkdirat(t.folderFd.get(), name.c_str(), 0777) != 0) {
    return m.fail(dosErrorFromErrno(errno));
  }
  m.noteChange(t, name);
  return dos_error::kNone;
}

std::uint16_t Dos::rmDir(std::string_view path) {
  auto& m = *impl_;
  const DosPath p = m.parse(path, false);
  if (p.error) return m.fail(p.error);
  // The root cannot be removed.
  if (p.components.empty()) return m.fail(dos_error::kAccessDenied);
  DosTarget t;
  if (const auto err = m.locate(p, t)) return m.fail(err);
  if (!t.entry || !t.entry->isDir()) return m.fail(dos_error::kPathNotFound);
  if (m.writeProtected(*t.drive)) return m.fail(dos_error::kWriteProtected);
  struct stat st {};
  int err = 0;
  if (!m.entryPath(t, st, err).valid()) return m.fail(dosErrorFromErrno(err));
  if ((st.st_mode & S_IWUSR) == 0) return m.fail(dos_error::kAccessDenied);
  // A directory that some drive holds as its current directory is refused with an error code of
  // its own.
  if (m.holdsCurrentDirectory(t.entryHostPath())) return m.fail(dos_error::kCurrentDirectory);
  const std::string name(t.hostName());
  if (::unlinkat(t.folderFd.get(), name.c_str(), AT_REMOVEDIR) != 0) {
    return m.fail(dosErrorFromErrno(errno));
  }
  // The folder's stored attributes and cached contents are dropped, keyed by drive letter, device
  // and inode.
  m.attributes.forget(st);
  m.dropFolder(FolderKey{t.drive->letter, st.st_dev, st.st_ino});
  m.noteChange(t, name);
  return dos_error::kNone;
}

}  // namespace qz::platform
