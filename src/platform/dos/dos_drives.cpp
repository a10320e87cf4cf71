// Drives, current directories and the names of paths.

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/dos/dos_impl.hpp"
#include "platform/dos/dos_names.hpp"
#include "platform/dos/dos_space.hpp"

namespace qz::platform {

namespace {

// Drive numbers as DOS calls take them: 0 the current drive, 1 = A.
char letterOfNumber(std::uint8_t number, char current) {
  // 0 gives the current letter as it is, so letterOfNumber(0, 'C') is 'C', and 3 is 'C' too ('A' +
  // 2).
  if (number == 0) return current;
  // Numbers past 26 give 0, which the callers treat as no drive.
  if (number > 26) return 0;
  return static_cast<char>('A' + number - 1);
}

}  // namespace

Dos::Dos(const MachineConfig& config, HostPort& host, Runtime& runtime)
    : impl_(std::make_unique<Impl>(config, host, runtime)) {}

Dos::~Dos() = default;

std::uint8_t Dos::majorVersion() const {
  return impl_->major;
}
std::uint8_t Dos::minorVersion() const {
  return impl_->minor;
}

char Dos::currentDrive() const {
  return impl_->current;
}

bool Dos::driveExists(char letter) const {
  letter = dosname::upper(letter);
  return letter >= 'A' && letter <= 'Z' && impl_->drives[static_cast<std::size_t>(letter - 'A')];
}

std::string Dos::getDir(char drive) {
  char letter = impl_->current;
  // drive is either a number 1–26 or a letter; 0 keeps the current drive. A letter such as 'c'
  // (99) fails the range test and is upper-cased instead.
  if (drive >= 1 && drive <= 26) {
    letter = static_cast<char>('A' + drive - 1);
  } else if (drive != 0) {
    letter = dosname::upper(drive);
  }
  if (!driveExists(letter)) {
    impl_->fail(dos_error::kInvalidDrive);
    // The error is recorded, but only a letter outside A–Z returns empty text; any other letter
    // still goes on to currentDirText.
    if (letter < 'A' || letter > 'Z') return {};
  }
  return impl_->currentDirText(letter);
}

std::uint16_t Dos::chDir(std::string_view path) {
  auto& m = *impl_;
  if (path.empty()) return m.fail(dos_error::kPathNotFound);
  const DosPath p = m.parse(path, false);
  if (p.error) return m.fail(p.error);
  const bool hasDrive = path.size() >= 2 && path[1] == ':';
  // A bare "X:" selects the drive without changing or checking its current directory.
  if (hasDrive && path.size() == 2) {
    // Selecting a drive reads no medium: a floppy drive without a diskette can be selected.
    m.current = p.drive;
    return dos_error::kNone;
  }
  // The length limit is checked before the host is asked, so a text longer than kMaxDosDirText is
  // refused even when the folder exists.
  if (dosDirTextLength(p.components, p.components.size()) > kMaxDosDirText) {
    return m.fail(dos_error::kPathNotFound);
  }
  DosTarget t;
  if (const auto err = m.locate(p, t, false)) return m.fail(err);
  // The root passes without an entry; anything else must be an existing directory.
  if (!t.isRoot() && (!t.entry || !t.entry->isDir())) return m.fail(dos_error::kPathNotFound);
  // Only the named drive's directory changes; the current drive moves as well only when the text
  // began with a drive letter.
  t.drive->cwd = p.components;
  if (hasDrive) m.current = p.drive;
  return dos_error::kNone;
}

DosResolvedPath Dos::resolve(std::string_view path) const {
  const DosPath p = impl_->parse(path, true);
  DosResolvedPath r;
  r.error = p.error;
  r.drive = p.drive;
  if (!p.error) r.path = formatDosPath(p.drive, p.components);
  return r;
}

std::string Dos::fExpand(std::string_view path) const {
  const auto& m = *impl_;
  if (path.empty()) {
    std::string dir = m.currentDirText(m.current);
    // The directory text always ends in exactly one backslash here.
    if (dir.back() != '\\') dir += '\\';
    return dir;
  }
  // Any separator, colon, "." or ".." sends the text to the full parser; a bare name that
  // normalises to empty falls through to it as well.
  if (path.find_first_of("\\/:") == std::string_view::npos && path != "." && path != "..") {
    // A bare name (the common case): the current directory and the name.
    const std::string name = dosname::normaliseComponent(path, true);
    if (!name.empty()) {
      std::string dir = m.currentDirText(m.current);
      if (dir.back() != '\\') dir += '\\';
      return dir + name;
    }
  }
  DosPath p = m.parse(path, true);
  if (p.error == dos_error::kInvalidDrive && path.size() >= 2 && path[1] == ':') {
    // A drive that does not exist expands as if its current directory were its root.
    const char letter = dosname::upper(path[0]);
    if (letter >= 'A' && letter <= 'Z') {
      DosPathContext context;
      context.currentDrive = m.current;
      // kRoot is an empty component list, which stands for the root; only the missing drive's slot
      // points to it, and every other drive keeps its own cwd.
      static const std::vector<std::string> kRoot;
      for (std::size_t i = 0; i < m.drives.size(); ++i) {
        context.currentDirs[i] = m.drives[i] ? &m.drives[i]->cwd : nullptr;
      }
      context.currentDirs[static_cast<std::size_t>(letter - 'A')] = &kRoot;
      p = parseDosPath(path, context, true);
    }
  }
  // A path that still does not parse comes back upper-cased, not expanded.
  if (p.error) return dosname::upper(path);
  std::string out = formatDosPath(p.drive, p.components);
  // A trailing slash or backslash on the input is kept as one backslash, except for a root, whose
  // formatted text is returned as it is.
  if (!p.components.empty() && (path.back() == '\\' || path.back() == '/')) out += '\\';
  return out;
}

DosSplitPath Dos::fSplit(std::string_view path) {
  return splitDosPath(path);
}

std::optional<std::uint16_t> Dos::deviceAttributes(std::uint8_t driveNumber) {
  const char letter = letterOfNumber(driveNumber, impl_->current);
  const DosDrive* d = letter ? impl_->drive(letter) : nullptr;
  if (!d) {
    impl_->fail(dos_error::kInvalidDrive);
    return std::nullopt;
  }
  std::uint16_t word = 0;
  // Only two bits are ever set: 0x1000 for a remote drive and 0x8000 for a subst drive; any other
  // drive gives 0.
  if (d->config.remote) word |= 0x1000;
  if (d->config.subst) word |= 0x8000;
  return word;
}

std::int64_t Dos::diskFree(std::uint8_t driveNumber) {
  auto& m = *impl_;
  const char letter = letterOfNumber(driveNumber, m.current);
  DosDrive* d = letter ? m.drive(letter) : nullptr;
  if (!d) {
    m.fail(dos_error::kInvalidDrive);
    return -1;
  }
  struct stat st {};
  // The drive's root must be reachable and be a folder, otherwise the drive counts as not ready.
  if (::stat(d->root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    m.fail(dos_error::kNotReady);
    return -1;
  }
  // A drive with a configured size reports free space from that size and its stored bytes, never
  // from the host file system.
  if (d->config.size) return dosFreeBytesOfSizedDrive(*d->config.size, m.storedBytes(*d));
  struct statvfs vfs {};
  if (::statvfs(d->root.c_str(), &vfs) != 0) {
    m.fail(dos_error::kNotReady);
    return -1;
  }
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
  return dosFreeBytesOfHost(static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize);
}

}  // namespace qz::platform
