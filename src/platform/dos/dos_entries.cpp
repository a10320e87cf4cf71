// Files and folders by name: rename, delete, attributes, make and remove directory.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_alias.hpp"
#include "platform/dos/dos_errno.hpp"
#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

constexpr std::uint8_t kSettableAttrs =
    dos_attr::kReadOnly | dos_attr::kHidden | dos_attr::kSystem | dos_attr::kArchive;

// Fresh facts of a listed entry (the cached listing may predate a change of its mode).
bool statEntry(const std::string& hostPath, bool viaLink, struct stat& st) {
  return (viaLink ? ::stat(hostPath.c_str(), &st) : ::lstat(hostPath.c_str(), &st)) == 0;
}

// An existing entry named by a path with a name part: error 3 for the root or a folder-only
// text, 2 when the last component does not exist.
std::uint16_t requireEntry(const DosTarget& t) {
  if (t.isRoot() || t.path.folderOnly) return dos_error::kPathNotFound;
  if (!t.entry) return dos_error::kFileNotFound;
  return dos_error::kNone;
}

// Renames without replacing whatever stands at the new host name.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::uint16_t Dos::rename(std::string_view from, std::string_view to) {
  auto& m = *impl_;
  DosTarget src;
  if (const auto err = m.locate(from, false, src)) return m.fail(err);
  if (const auto err = requireEntry(src)) return m.fail(err);
  DosTarget dst;
  if (const auto err = m.locate(to, false, dst)) return m.fail(err);
  if (dst.isRoot() || dst.path.folderOnly) return m.fail(dos_error::kPathNotFound);
  if (src.path.drive != dst.path.drive) return m.fail(dos_error::kNotSameDevice);
  if (m.writeProtected(*src.drive)) return m.fail(dos_error::kWriteProtected);
  if (dst.entry || dosname::isDeviceName(dst.name())) return m.fail(dos_error::kAccessDenied);

  const std::string fromHost = src.entryHostPath();
  struct stat st {};
  if (!statEntry(fromHost, src.entry->viaLink, st)) return m.fail(dosErrorFromErrno(errno));
  if ((st.st_mode & S_IWUSR) == 0) return m.fail(dos_error::kAccessDenied);
  const bool moved = src.folderHost != dst.folderHost;
  if (src.entry->isDir && (moved || m.holdsCurrentDirectory(fromHost))) {
    // Directories are renamed in place only, and never while some drive is inside them.
    return m.fail(dos_error::kAccessDenied);
  }
  const std::string toHost = dst.folderHost + "/" + hostNameForNewDosName(dst.name());
  if (const int err = renameNoReplace(fromHost, toHost)) return m.fail(dosErrorFromErrno(err));
  m.dropFolder(src.folderHost);
  m.dropFolder(dst.folderHost);
  if (src.entry->isDir) m.dropTree(fromHost);
  // A move between folders may cross into or out of a drive that maps a subfolder.
  if (moved) m.forgetStoredBytes();
  return dos_error::kNone;
}

std::uint16_t Dos::erase(std::string_view path) {
  auto& m = *impl_;
  DosTarget t;
  if (const auto err = m.locate(path, false, t)) return m.fail(err);
  if (const auto err = requireEntry(t)) return m.fail(err);
  if (t.entry->isDir) return m.fail(dos_error::kAccessDenied);
  if (m.writeProtected(*t.drive)) return m.fail(dos_error::kWriteProtected);
  const std::string host = t.entryHostPath();
  struct stat st {};
  if (!statEntry(host, t.entry->viaLink, st)) return m.fail(dosErrorFromErrno(errno));
  if ((st.st_mode & S_IWUSR) == 0) return m.fail(dos_error::kAccessDenied);
  if (::unlink(host.c_str()) != 0) return m.fail(dosErrorFromErrno(errno));
  if (st.st_nlink <= 1) m.attributes.forget(st);
  if (!t.entry->viaLink) m.addStoredBytes(host, -static_cast<std::int64_t>(st.st_size));
  m.dropFolder(t.folderHost);
  return dos_error::kNone;
}

std::uint16_t Dos::getAttr(std::string_view path, std::uint8_t& attr) {
  auto& m = *impl_;
  attr = 0;
  DosTarget t;
  if (const auto err = m.locate(path, false, t)) return m.fail(err);
  if (const auto err = requireEntry(t)) return m.fail(err);
  const std::string host = t.entryHostPath();
  struct stat st {};
  if (!statEntry(host, t.entry->viaLink, st)) return m.fail(dosErrorFromErrno(errno));
  attr = m.attributes.read(host, st, t.entry->viaLink);
  return dos_error::kNone;
}

std::uint16_t Dos::setAttr(std::string_view path, std::uint8_t attr) {
  auto& m = *impl_;
  if (attr & ~kSettableAttrs) return m.fail(dos_error::kAccessDenied);
  DosTarget t;
  if (const auto err = m.locate(path, false, t)) return m.fail(err);
  if (const auto err = requireEntry(t)) return m.fail(err);
  if (m.writeProtected(*t.drive)) return m.fail(dos_error::kWriteProtected);
  const std::string host = t.entryHostPath();
  const bool link = t.entry->viaLink;
  struct stat st {};
  if (!statEntry(host, link, st)) return m.fail(dosErrorFromErrno(errno));
  const mode_t mode = st.st_mode & 07777;
  int err = 0;
  // The extended attribute is written while the entry is still (or already) writable.
  if (attr & dos_attr::kReadOnly) {
    err = m.attributes.writeStored(host, st, attr, link);
    if (!err && (mode & 0222) && ::chmod(host.c_str(), mode & ~0222) != 0) err = errno;
  } else {
    if (!(mode & S_IWUSR) && ::chmod(host.c_str(), mode | S_IWUSR) != 0) err = errno;
    if (!err) err = m.attributes.writeStored(host, st, attr, link);
  }
  m.dropFolder(t.folderHost);
  return err ? m.fail(dosErrorFromErrno(err)) : dos_error::kNone;
}

std::uint16_t Dos::mkDir(std::string_view path) {
  auto& m = *impl_;
  const DosPath p = m.parse(path, false);
  if (p.error) return m.fail(p.error);
  if (p.components.empty()) return m.fail(dos_error::kAccessDenied);
  if (dosDirTextLength(p.components, p.components.size()) > kMaxDosDirText) {
    return m.fail(dos_error::kPathNotFound);
  }
  DosTarget t;
  if (const auto err = m.locate(p, t)) return m.fail(err);
  if (m.writeProtected(*t.drive)) return m.fail(dos_error::kWriteProtected);
  if (t.entry || dosname::isDeviceName(t.name())) return m.fail(dos_error::kAccessDenied);
  const std::string host = t.folderHost + "/" + hostNameForNewDosName(t.name());
  if (::mkdir(host.c_str(), 0777) != 0) return m.fail(dosErrorFromErrno(errno));
  m.dropFolder(t.folderHost);
  return dos_error::kNone;
}

std::uint16_t Dos::rmDir(std::string_view path) {
  auto& m = *impl_;
  const DosPath p = m.parse(path, false);
  if (p.error) return m.fail(p.error);
  if (p.components.empty()) return m.fail(dos_error::kAccessDenied);
  DosTarget t;
  if (const auto err = m.locate(p, t)) return m.fail(err);
  if (!t.entry || !t.entry->isDir) return m.fail(dos_error::kPathNotFound);
  if (m.writeProtected(*t.drive)) return m.fail(dos_error::kWriteProtected);
  const std::string host = t.entryHostPath();
  struct stat st {};
  if (!statEntry(host, t.entry->viaLink, st)) return m.fail(dosErrorFromErrno(errno));
  if ((st.st_mode & S_IWUSR) == 0) return m.fail(dos_error::kAccessDenied);
  if (m.holdsCurrentDirectory(host)) return m.fail(dos_error::kCurrentDirectory);
  if (::rmdir(host.c_str()) != 0) return m.fail(dosErrorFromErrno(errno));
  m.attributes.forget(st);
  m.dropFolder(t.folderHost);
  m.dropTree(host);
  return dos_error::kNone;
}

}  // namespace qz::platform
