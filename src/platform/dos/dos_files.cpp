// Files by handle: open, create, read, write, seek, size, truncate, close, date and time.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos_alias.hpp"
#include "platform/dos/dos_errno.hpp"
#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

constexpr std::uint8_t kCreatableAttrs =
    dos_attr::kReadOnly | dos_attr::kHidden | dos_attr::kSystem | dos_attr::kArchive;

// Opens a listed host file without blocking (the entry could have been swapped for a pipe)
// and checks that a regular file came back.
int openRegular(const std::string& hostPath, int flags, bool followLink, struct stat& st,
                int& err) {
  const int fd =
      ::open(hostPath.c_str(),
             flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW), 0666);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    err = EACCES;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// A running program cannot be opened for writing on the host. Its first change makes a
// private copy beside it (same mode), and the descriptor moves there at the same offset.
int makeBusyCopy(DosOpenFile& f) {
  std::string tmpl = f.folderHost + "/.qzbusyXXXXXX";
  const int out = ::mkstemp(tmpl.data());
  if (out < 0) return errno;
  struct stat st {};
  int err = ::fstat(f.fd, &st) == 0 ? 0 : errno;
  char buf[65536];
  for (off_t at = 0; err == 0;) {
    const ssize_t n = ::pread(f.fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && err == 0;) {
      const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0)
        err = w < 0 ? errno : ENOSPC;
      else
        done += w;
    }
    at += n;
  }
  const off_t pos = ::lseek(f.fd, 0, SEEK_CUR);
  if (err == 0 && ::fchmod(out, st.st_mode & 07777) != 0) err = errno;
  if (err == 0 && ::lseek(out, pos, SEEK_SET) < 0) err = errno;
  if (err != 0) {
    ::close(out);
    ::unlink(tmpl.c_str());
    return err;
  }
  ::close(f.fd);
  f.fd = out;
  f.busyCopy = tmpl;
  return 0;
}

int hostAccessFlags(std::uint8_t access) {
  return access == dos_mode::kRead ? O_RDONLY : access == dos_mode::kWrite ? O_WRONLY : O_RDWR;
}

}  // namespace

std::uint16_t Dos::open(std::string_view path, std::uint8_t mode, std::uint16_t& handle) {
  auto& m = *impl_;
  const std::uint8_t access = mode & 0x07;
  const std::uint8_t sharing = (mode >> 4) & 0x07;
  if (access > dos_mode::kReadWrite || sharing > 4) return m.fail(dos_error::kInvalidAccess);
  DosTarget t;
  if (const auto err = m.locate(path, false, t)) return m.fail(err);
  if (t.isRoot() || t.path.folderOnly) return m.fail(dos_error::kPathNotFound);
  if (!t.entry) return m.fail(dos_error::kFileNotFound);
  if (t.entry->isDir) return m.fail(dos_error::kAccessDenied);
  if (!m.handles.hasRoom()) return m.fail(dos_error::kTooManyOpenFiles);

  DosOpenFile f;
  f.hostPath = t.entryHostPath();
  struct stat st {};
  int err = 0;
  f.fd = openRegular(f.hostPath, hostAccessFlags(access), t.entry->viaLink, st, err);
  if (f.fd < 0 && err == ETXTBSY && access != dos_mode::kRead) {
    f.fd = openRegular(f.hostPath, O_RDONLY, t.entry->viaLink, st, err);
    f.busy = f.fd >= 0;
    if (f.busy) f.busyAttr = m.attributes.read(f.hostPath, st, t.entry->viaLink);
  }
  if (f.fd < 0) return m.fail(dosErrorFromErrno(err));
  // Read-only is the layer's own rule: the host would let root write anyway.
  if (access != dos_mode::kRead && (st.st_mode & S_IWUSR) == 0) {
    ::close(f.fd);
    return m.fail(dos_error::kAccessDenied);
  }
  f.access = access;
  f.drive = t.path.drive;
  f.folderHost = t.folderHost;
  f.followLink = t.entry->viaLink;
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
  if (t.entry) {
    if (t.entry->isDir) return m.fail(dos_error::kAccessDenied);
    f.hostPath = t.entryHostPath();
    f.followLink = t.entry->viaLink;
    f.fd = openRegular(f.hostPath, O_RDWR, f.followLink, st, err);
    if (f.fd < 0) return m.fail(dosErrorFromErrno(err));
    if ((st.st_mode & S_IWUSR) == 0) {
      ::close(f.fd);
      return m.fail(dos_error::kAccessDenied);
    }
    if (::ftruncate(f.fd, 0) != 0) {
      err = errno;
      ::close(f.fd);
      return m.fail(dosErrorFromErrno(err));
    }
    m.addStoredBytes(f.hostPath, -static_cast<std::int64_t>(st.st_size));
  } else {
    // Never a host file named like a device; new names are stored upper-case.
    if (dosname::isDeviceName(t.name())) return m.fail(dos_error::kAccessDenied);
    f.hostPath = t.folderHost + "/" + hostNameForNewDosName(t.name());
    // O_EXCL: a host entry that DOS does not see (a link leading outside, a pipe) stays untouched.
    f.fd = openRegular(f.hostPath, O_RDWR | O_CREAT | O_EXCL, false, st, err);
    if (f.fd < 0) return m.fail(dosErrorFromErrno(err));
  }
  m.dropFolder(t.folderHost);
  m.attributes.writeStored(f.hostPath, st, attr | dos_attr::kArchive, f.followLink);
  if (attr & dos_attr::kReadOnly) {
    ::fchmod(f.fd, st.st_mode & 07555);
  } else if ((st.st_mode & S_IWUSR) == 0) {
    ::fchmod(f.fd, (st.st_mode & 07777) | S_IWUSR);
  }
  f.access = dos_mode::kReadWrite;
  f.drive = t.path.drive;
  f.folderHost = t.folderHost;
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
  if (count == 0) return truncate(handle);
  if (f->busy && f->busyCopy.empty()) {
    if (const int e = makeBusyCopy(*f)) return m.fail(dosErrorFromErrno(e));
  }

  struct stat st {};
  const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::fstat(f->fd, &st) != 0) return m.fail(dosErrorFromErrno(errno));
  // A drive with a size of its own takes no more than it has room for.
  std::uint32_t allowed = count;
  const auto end = static_cast<std::uint64_t>(pos) + count;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (end > size) {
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
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<std::uint32_t>(n);
  }
  if (written > 0) {
    f->written = true;
    const std::uint64_t newEnd = static_cast<std::uint64_t>(pos) + written;
    if (newEnd > size) m.addStoredBytes(f->hostPath, static_cast<std::int64_t>(newEnd - size));
    m.dropFolder(f->folderHost);
  }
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
  const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(f->fd, static_cast<off_t>(offset), how);
  if (r < 0) return m.fail(dosErrorFromErrno(errno));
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
  }
  struct stat st {};
  const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::fstat(f->fd, &st) != 0 || ::ftruncate(f->fd, pos) != 0) {
    return m.fail(dosErrorFromErrno(errno));
  }
  m.addStoredBytes(f->hostPath, static_cast<std::int64_t>(pos) - st.st_size);
  f->written = true;
  m.dropFolder(f->folderHost);
  return dos_error::kNone;
}

std::uint16_t Dos::close(std::uint16_t handle) {
  auto& m = *impl_;
  std::optional<DosOpenFile> f = m.handles.take(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  std::uint16_t result = dos_error::kNone;
  struct stat st {};
  if (f->written && f->busyCopy.empty() && ::fstat(f->fd, &st) == 0) {
    // A file written through DOS is marked for the next backup.
    const std::uint8_t attr = m.attributes.read(f->hostPath, st, f->followLink);
    if ((attr & dos_attr::kArchive) == 0) {
      m.attributes.writeStored(f->hostPath, st, attr | dos_attr::kArchive, f->followLink);
    }
  }
  if (f->pendingStamp) {
    const timespec times[2] = {{0, UTIME_OMIT},
                               {unpackDosStamp(f->pendingStamp->date, f->pendingStamp->time), 0}};
    if (::futimens(f->fd, times) != 0) result = dosErrorFromErrno(errno);
  }
  if (::close(f->fd) != 0 && result == dos_error::kNone) result = dosErrorFromErrno(errno);
  if (!f->busyCopy.empty()) {
    // The changed copy takes the running program's name; the program runs on from the old
    // file, which the host keeps until it ends.
    if (result == dos_error::kNone && ::rename(f->busyCopy.c_str(), f->hostPath.c_str()) == 0) {
      if (::stat(f->hostPath.c_str(), &st) == 0)
        m.attributes.writeStored(f->hostPath, st, f->busyAttr | dos_attr::kArchive, false);
    } else {
      if (result == dos_error::kNone) result = dosErrorFromErrno(errno);
      ::unlink(f->busyCopy.c_str());
    }
  }
  if (f->written || f->pendingStamp) m.dropFolder(f->folderHost);
  return result ? m.fail(result) : dos_error::kNone;
}

std::uint16_t Dos::getFTime(std::uint16_t handle, std::uint16_t& date, std::uint16_t& time) {
  auto& m = *impl_;
  DosOpenFile* f = m.handles.find(handle);
  if (!f) return m.fail(dos_error::kInvalidHandle);
  DosStamp s;
  if (f->pendingStamp) {
    s = *f->pendingStamp;
  } else {
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return m.fail(dosErrorFromErrno(errno));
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
  f->pendingStamp = DosStamp{date, time};
  return dos_error::kNone;
}

}  // namespace qz::platform
