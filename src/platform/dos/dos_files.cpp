// Files by handle: open, create, read, write, seek, size, truncate, close, date and time.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>

#include "platform/dos/dos_errno.hpp"
#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

// The same four bits setAttr accepts; create refuses any other bit with access denied.
constexpr std::uint8_t kCreatableAttrs =
    dos_attr::kReadOnly | dos_attr::kHidden | dos_attr::kSystem | dos_attr::kArchive;

// A running program cannot be opened for writing on the host. Its first change makes a
// private copy beside it (same mode), and the descriptor moves there at the same offset.
int makeBusyCopy(DosOpenFile& f) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name;
  UniqueFd out;
  // Up to 100 random ".qzbusy" names are tried; only EEXIST leads to another try, any other open
  // error ends the copy.
  for (int attempt = 0; attempt < 100 && !out.valid(); ++attempt) {
    name = ".qzbusy";
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The seed mixes the clock's nanoseconds, the process id and the attempt number; six base-36
    // digits are taken from it.
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) * 2654435761ULL +
                              static_cast<unsigned long long>(::getpid()) + attempt;
    for (int i = 0; i < 6; ++i, seed /= 36) name.push_back(kLetters[seed % 36]);
    out.reset(::openat(f.folderFd.get(), name.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!out.valid() && errno != EEXIST) return errno;
  }
  if (!out.valid()) return EEXIST;
  struct stat st {};
  int err = ::fstat(f.fd, &st) == 0 ? 0 : errno;
  char buf[65536];
  // pread copies the whole file without moving the original descriptor's offset.
  for (off_t at = 0; err == 0;) {
    const ssize_t n = ::pread(f.fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && err == 0;) {
      const ssize_t w = ::write(out.get(), buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      // A write of zero bytes is taken as a full disk.
      if (w <= 0)
        err = w < 0 ? errno : ENOSPC;
      else
        done += w;
    }
    at += n;
  }
  // The program's offset is set on the copy, so the next write lands where it would have landed in
  // the original.
  const off_t pos = ::lseek(f.fd, 0, SEEK_CUR);
  if (err == 0 && ::fchmod(out.get(), st.st_mode & 07777) != 0) err = errno;
  if (err == 0 && ::lseek(out.get(), pos, SEEK_SET) < 0) err = errno;
  if (err != 0) {
    // On any failure the copy is closed and removed, and the descriptor stays on the original.
    out.reset();
    ::unlinkat(f.folderFd.get(), name.c_str(), 0);
    return err;
  }
  ::close(f.fd);
  // From here f.fd is the copy; busyCopy names it until close renames it over the original.
  f.fd = out.release();
  f.busyCopy = name;
  return 0;
}

int hostAccessFlags(std::uint8_t access) {
  // Every access value other than read or write gives O_RDWR; open rejects values above kReadWrite
  // before this.
  return access == dos_mode::kRead ? O_RDONLY : access == dos_mode::kWrite ? O_WRONLY : O_RDWR;
}

}  // namespace

std::uint16_t Dos::open(std::string_view path, std::uint8_t mode, std::uint16_t& handle) {
  auto& m = *impl_;
  // The low three bits give the access and bits 4–6 the sharing mode; e.g. mode 0x42 gives access
  // 2 and sharing 4.
  const std::uint8_t access = mode & 0x07;
  const std::uint8_t sharing = (mode >> 4) & 0x07;
  if (access > dos_mode::kReadWrite || sharing > 4) return m.fail(dos_error::kInvalidAccess);
  DosTarget t;
  if (const auto err = m.locate(path, false, t)) return m.fail(err);
  if (t.isRoot() || t.path.folderOnly) return m.fail(dos_error::kPathNotFound);
  if (!t.entry) return m.fail(dos_error::kFileNotFound);
  if (t.entry->isDir()) return m.fail(dos_error::kAccessDenied);
  if (!m.handles.hasRoom()) return m.fail(dos_error::kTooManyOpenFiles);

  DosOpenFile f;
  f.hostPath = t.entryHostPath();
  struct stat st {};
  int err = 0;
  UniqueFd fd = m.openEntry(t, hostAccessFlags(access), st, err);
  // A running program refuses a write open with ETXTBSY; it is then opened read-only and marked
  // busy, and its attributes are kept for the copy the first change makes.
  if (!fd.valid() && err == ETXTBSY && access != dos_mode::kRead) {
    fd = m.openEntry(t, O_RDONLY, st, err);
    f.busy = fd.valid();
    if (f.busy) f.busyAttr = m.attributes.readFd(fd.get(), st);
  }
  if (!fd.valid()) return m.fail(dosErrorFromErrno(err));
  // Read-only is the layer's own rule: the host would let root write anyway.
  if (access != dos_mode::kRead && (st.st_mode & S_IWUSR) == 0) {
    return m.fail(dos_error::kAccessDenied);
  }
  f.fd = fd.release();
  f.access = access;
  f.drive = t.path.drive;
  f.followLink = t.entry->viaLink();
  f.hostName = std::string(t.hostName());
  f.folderKey = t.key;
  // The folder descriptor moves into the open file, so the busy copy and close work in that same
  // folder even if it is renamed.
  f.folderFd = std::move(t.folderFd);
  handle = *m.handles.add(std::move(f));
  return dos_error::kNone;
}

std::uint16_t Dos::create(std::string_view path, std::uint8_t attr, std::uint16_t& handle) {
  auto& m = *impl_;
  if (attr & ~kCreatableAttrs) return m.fail(dos_error::kAccessDenied);
  DosTarget t;
  if (const auto err = m.locate(path, false, t)) return m.fail(err);
  if (t.isRoot() || t.path.folderOnly) return m.fail(dos_error::kPathNotFound);
  if (m.writeProtected(*t.drive)) return m.fail(dos_error::kWriteProtected);
  if (!m.handles.hasRoom()) return m.fail(dos_error::kTooManyOpenFiles);

  DosOpenFile f;
  struct stat st {};
  int err = 0;
  UniqueFd fd;
  std::optional<mode_t> carried;
  // An existing file is emptied in place, keeping its host name and inode.
  if (t.entry) {
    if (t.entry->isDir()) return m.fail(dos_error::kAccessDenied);
    f.hostName = std::string(t.hostName());
    f.followLink = t.entry->viaLink();
    fd = m.openEntry(t, O_RDWR, st, err);
    if (!fd.valid()) return m.fail(dosErrorFromErrno(err));
    if ((st.st_mode & S_IWUSR) == 0) return m.fail(dos_error::kAccessDenied);
    if (::ftruncate(fd.get(), 0) != 0) return m.fail(dosErrorFromErrno(errno));
    f.hostPath = t.entryHostPath();
    // The drive's stored bytes drop by the old size, e.g. by 5000 for a 5000-byte file.
    m.addStoredBytes(f.hostPath, -static_cast<std::int64_t>(st.st_size));
  } else {
    // Never a host file named like a device; new names are stored upper-case, unless the
    // file takes the place of one that had a host name of its own.
    if (dosname::isDeviceName(t.name())) return m.fail(dos_error::kAccessDenied);
    f.hostName = m.hostNameForNew(t.key, t.name(), &carried);
    // O_EXCL: a host entry that DOS does not see (a link leading outside, a pipe) stays untouched.
    fd.reset(::openat(t.folderFd.get(), f.hostName.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return m.fail(dosErrorFromErrno(errno));
    f.hostPath = t.folderHost + "/" + f.hostName;
  }
  // Archive is always added to the requested bits.
  m.attributes.writeFd(fd.get(), st, attr | dos_attr::kArchive);
  // Example with a carried mode: carried 0755 and a new file of 0644 give (0755 & ~0200) | 0200 =
  // 0755.
  const mode_t mode = carried ? (*carried & ~S_IWUSR) | (st.st_mode & S_IWUSR) : st.st_mode & 07777;
  if (attr & dos_attr::kReadOnly) {
    ::fchmod(fd.get(), mode & 07555);
  } else if ((mode & S_IWUSR) == 0) {
    ::fchmod(fd.get(), mode | S_IWUSR);
  } else if (mode != (st.st_mode & 07777)) {
    ::fchmod(fd.get(), mode);
  }
  m.noteChange(t, f.hostName);
  f.fd = fd.release();
  f.access = dos_mode::kReadWrite;
  f.drive = t.path.drive;
  f.folderKey = t.key;
  f.folderFd = std::move(t.folderFd);
  // Marked as written so close sets the archive bit.
  f.written = true;
  handle = *m.handles.add(std::move(f));
  return dos_error::kNone;
}

std::uint16_t Dos::read(std::uint16_t handle, void* buffer, std::uint32_t count,
                        std::uint32_t& got) {
  auto& m = *impl_;
  got = 0;
  DosOpenFile* f = m.handles.find(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  if (f->access == dos_mode::kWrite) return m.fail(dos_error::kAccessDenied);
  auto* out = static_cast<char*>(buffer);
  // Reads on until count bytes or end of file; a short host read does not end the DOS read early,
  // and EINTR is retried.
  while (got < count) {
    const ssize_t n = ::read(f->fd, out + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return m.fail(dosErrorFromErrno(errno));
    if (n == 0) break;
    got += static_cast<std::uint32_t>(n);
  }
  return dos_error::kNone;
}

std::uint16_t Dos::write(std::uint16_t handle, const void* buffer, std::uint32_t count,
                         std::uint32_t& written) {
  auto& m = *impl_;
  written = 0;
  DosOpenFile* f = m.handles.find(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  if (f->access == dos_mode::kRead) return m.fail(dos_error::kAccessDenied);
  if (const DosDrive* d = m.drive(f->drive); d && m.writeProtected(*d)) {
    return m.fail(dos_error::kWriteProtected);
  }
  // A write of zero bytes cuts the file at the current position through truncate.
  if (count == 0) return truncate(handle);
  // The first change to a busy program moves the descriptor to a private copy; later writes go
  // straight to that copy.
  if (f->busy && f->busyCopy.empty()) {
    if (const int e = makeBusyCopy(*f)) return m.fail(dosErrorFromErrno(e));
    m.noteChange(f->folderKey, f->folderFd.get(), f->busyCopy);
  }

  struct stat st {};
  const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::fstat(f->fd, &st) != 0) return m.fail(dosErrorFromErrno(errno));
  // A drive with a size of its own takes no more than it has room for.
  std::uint32_t allowed = count;
  const auto end = static_cast<std::uint64_t>(pos) + count;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (end > size) {
    // Only growth past the current size is charged to a sized drive. Example: size 1000, pos 900,
    // count 300, room 150: end 1200, growth 200, over 50, so 250 bytes are written and disk full
    // is reported.
    if (const auto room = m.room(f->hostPath); room && end - size > *room) {
      const std::uint64_t over = end - size - *room;
      allowed = over >= count ? 0 : static_cast<std::uint32_t>(count - over);
    }
  }
  const auto* in = static_cast<const char*>(buffer);
  int err = 0;
  while (written < allowed) {
    const ssize_t n = ::write(f->fd, in + written, allowed - written);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a full disk.
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<std::uint32_t>(n);
  }
  if (written > 0) {
    f->written = true;
    const std::uint64_t newEnd = static_cast<std::uint64_t>(pos) + written;
    // Only bytes past the old end are added to the drive's stored count.
    if (newEnd > size) m.addStoredBytes(f->hostPath, static_cast<std::int64_t>(newEnd - size));
    // While a busy copy exists, the program's own name is unchanged until close, so no change is
    // noted for it.
    if (f->busyCopy.empty()) m.noteChange(f->folderKey, f->folderFd.get(), f->hostName);
  }
  // A full disk or quota is not reported as such: the partial write falls to disk full below, and
  // written tells how much got out.
  if (err != 0 && err != ENOSPC && err != EDQUOT) return m.fail(dosErrorFromErrno(err));
  if (written < count) return m.fail(dos_error::kDiskFull);
  return dos_error::kNone;
}

std::uint16_t Dos::seek(std::uint16_t handle, std::int64_t offset, int whence,
                        std::uint32_t& position) {
  auto& m = *impl_;
  DosOpenFile* f = m.handles.find(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  if (whence < 0 || whence > 2) return m.fail(dos_error::kInvalidFunction);
  // whence 0, 1 and 2 map to the start, the current position and the end.
  const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(f->fd, static_cast<off_t>(offset), how);
  if (r < 0) return m.fail(dosErrorFromErrno(errno));
  // Positions past 0xFFFFFFFF are reported as 0xFFFFFFFF; the host offset itself is not clamped.
  position = static_cast<std::uint32_t>(std::min<off_t>(r, 0xFFFFFFFF));
  return dos_error::kNone;
}

std::uint16_t Dos::fileSize(std::uint16_t handle, std::uint32_t& size) {
  auto& m = *impl_;
  size = 0;
  DosOpenFile* f = m.handles.find(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) return m.fail(dosErrorFromErrno(errno));
  // Sizes past the 32-bit range read as 0xFFFFFFFF.
  size = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  return dos_error::kNone;
}

std::uint16_t Dos::truncate(std::uint16_t handle) {
  auto& m = *impl_;
  DosOpenFile* f = m.handles.find(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  if (f->access == dos_mode::kRead) return m.fail(dos_error::kAccessDenied);
  if (const DosDrive* d = m.drive(f->drive); d && m.writeProtected(*d)) {
    return m.fail(dos_error::kWriteProtected);
  }
  if (f->busy && f->busyCopy.empty()) {
    if (const int e = makeBusyCopy(*f)) return m.fail(dosErrorFromErrno(e));
    m.noteChange(f->folderKey, f->folderFd.get(), f->busyCopy);
  }
  struct stat st {};
  const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  // The file is cut at the current offset, e.g. offset 100 in a 400-byte file leaves 100 bytes; an
  // offset past the end makes ftruncate extend it.
  if (pos < 0 || ::fstat(f->fd, &st) != 0 || ::ftruncate(f->fd, pos) != 0) {
    return m.fail(dosErrorFromErrno(errno));
  }
  // The difference is negative when the file shrinks and positive when the offset lay past its
  // end.
  m.addStoredBytes(f->hostPath, static_cast<std::int64_t>(pos) - st.st_size);
  f->written = true;
  if (f->busyCopy.empty()) m.noteChange(f->folderKey, f->folderFd.get(), f->hostName);
  return dos_error::kNone;
}

std::uint16_t Dos::close(std::uint16_t handle) {
  auto& m = *impl_;
  // take removes the handle first, so it is gone even when closing fails.
  std::optional<DosOpenFile> f = m.handles.take(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  std::uint16_t result = dos_error::kNone;
  struct stat st {};
  if (f->written && ::fstat(f->fd, &st) == 0) {
    if (f->busyCopy.empty()) {
      // A file written through DOS is marked for the next backup.
      const std::uint8_t attr = m.attributes.readFd(f->fd, st);
      if ((attr & dos_attr::kArchive) == 0) {
        m.attributes.writeFd(f->fd, st, attr | dos_attr::kArchive);
      }
    } else {
      // A busy copy gets the attributes read from the program when it was opened, plus archive.
      m.attributes.writeFd(f->fd, st, f->busyAttr | dos_attr::kArchive);
    }
  }
  if (f->pendingStamp) {
    // Access time is left alone; the modification time comes from the stamp setFTime stored, and
    // it is set only after every write through this handle.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {unpackDosStamp(f->pendingStamp->date, f->pendingStamp->time), 0}};
    if (::futimens(f->fd, times) != 0) result = dosErrorFromErrno(errno);
  }
  if (::close(f->fd) != 0 && result == dos_error::kNone) result = dosErrorFromErrno(errno);
  const int dir = f->folderFd.get();
  if (!f->busyCopy.empty()) {
    // The changed copy takes the running program's name; the program runs on from the old
    // file, which the host keeps until it ends.
    if (result != dos_error::kNone ||
        ::renameat(dir, f->busyCopy.c_str(), dir, f->hostName.c_str()) != 0) {
      if (result == dos_error::kNone) result = dosErrorFromErrno(errno);
      ::unlinkat(dir, f->busyCopy.c_str(), 0);
    }
    m.noteChange(f->folderKey, dir, f->busyCopy);
  }
  // Only a handle that wrote or has a stamp to set counts as a change to its name.
  if (f->written || f->pendingStamp) m.noteChange(f->folderKey, dir, f->hostName);
  return result ? m.fail(result) : dos_error::kNone;
}

std::uint16_t Dos::getFTime(std::uint16_t handle, std::uint16_t& date, std::uint16_t& time) {
  auto& m = *impl_;
  DosOpenFile* f = m.handles.find(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  DosStamp s;
  // A stamp that is set but not yet applied is reported as it was set.
  if (f->pendingStamp) {
    s = *f->pendingStamp;
  } else {
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return m.fail(dosErrorFromErrno(errno));
    // packDosStamp drops odd seconds and clamps the time to the 1980–2107 range.
    s = packDosStamp(st.st_mtim.tv_sec);
  }
  date = s.date;
  time = s.time;
  return dos_error::kNone;
}

std::uint16_t Dos::setFTime(std::uint16_t handle, std::uint16_t date, std::uint16_t time) {
  auto& m = *impl_;
  DosOpenFile* f = m.handles.find(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  if (const DosDrive* d = m.drive(f->drive); d && m.writeProtected(*d)) {
    return m.fail(dos_error::kWriteProtected);
  }
  // The stamp is only stored here; close writes it to the host.
  f->pendingStamp = DosStamp{date, time};
  return dos_error::kNone;
}

}  // namespace qz::platform
