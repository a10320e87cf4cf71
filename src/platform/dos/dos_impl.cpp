#include "platform/dos/dos_impl.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/dos/dos_alias.hpp"
#include "platform/dos/dos_names.hpp"
#include "platform/dos/dos_space.hpp"

namespace qz::platform {

namespace {

// Departed host names remembered at most.
constexpr std::size_t kMaxDeparted = 32;

std::string hostRootOf(const std::filesystem::path& configured) {
  std::string root = std::filesystem::absolute(configured).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A folder below dirFd, in one step: never through a link, never above dirFd. It is opened
// for reading (readable), so that its listing needs no second open, or else (a folder that
// may be passed but not read) as an O_PATH descriptor.
int openBeneath(int dirFd, const std::string& relative, bool& readable) {
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  auto fd = static_cast<int>(::syscall(SYS_openat2, dirFd, relative.c_str(), &how, sizeof how));
  readable = fd >= 0;
  if (fd < 0 && errno == EACCES) {
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    fd = static_cast<int>(::syscall(SYS_openat2, dirFd, relative.c_str(), &how, sizeof how));
  }
  return fd;
}

// The same for one step from dirFd. A link is followed with an O_PATH descriptor only: where
// it leads now is checked before anything there is opened.
int openStep(int dirFd, const std::string& name, bool link, bool& readable) {
  readable = false;
  if (link) return ::openat(dirFd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int common = O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | common);
  readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::openat(dirFd, name.c_str(), O_PATH | common);
  return fd;
}

}  // namespace

Dos::Impl::Impl(const MachineConfig& config, HostPort& hostPort, Runtime& rt)
    : host(hostPort),
      runtime(rt),
      major(config.dosMajor),
      minor(config.dosMinor),
      environment(config.environment) {
  char firstFixed = 0;
  char first = 0;
  for (const auto& [key, drive] : config.drives) {
    const char letter = dosname::upper(key);
    if (letter < 'A' || letter > 'Z') continue;
    drives[static_cast<std::size_t>(letter - 'A')] =
        std::make_unique<DosDrive>(letter, drive, hostRootOf(drive.hostPath));
    if (!first) first = letter;
    if (!firstFixed && !drive.floppy) firstFixed = letter;
  }
  current = drives['C' - 'A'] ? 'C' : firstFixed ? firstFixed : first ? first : 'C';
}

DosDrive* Dos::Impl::drive(char letter) {
  letter = dosname::upper(letter);
  if (letter < 'A' || letter > 'Z') return nullptr;
  return drives[static_cast<std::size_t>(letter - 'A')].get();
}

DosPath Dos::Impl::parse(std::string_view text, bool wildcards) const {
  DosPathContext context;
  context.currentDrive = current;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (drives[i]) context.currentDirs[i] = &drives[i]->cwd;
  }
  return parseDosPath(text, context, wildcards);
}

std::string Dos::Impl::currentDirText(char letter) const {
  const auto& d = drives[static_cast<std::size_t>(letter - 'A')];
  return d ? formatDosPath(letter, d->cwd) : std::string{letter, ':', '\\'};
}

std::uint16_t Dos::Impl::locate(const DosPath& path, DosTarget& out, bool withFd) {
  if (path.error) return path.error;
  DosDrive* d = drive(path.drive);
  if (!d) return dos_error::kInvalidDrive;
  // First try: the names of the folders on the way may come from listings checked within
  // the last half second; the folder that holds the last component is checked now. Any
  // failure sends the call down the way again, one folder at a time, each one checked.
  if (follow(*d, path, false, withFd, out) == dos_error::kNone) return dos_error::kNone;
  return follow(*d, path, true, withFd, out);
}

std::uint16_t Dos::Impl::locate(std::string_view text, bool wildcards, DosTarget& out,
                                bool withFd) {
  return locate(parse(text, wildcards), out, withFd);
}

std::shared_ptr<FolderListing> Dos::Impl::listingOf(DosDrive& d, int fd, const struct stat& st,
                                                    int rootFd, long long now, int& err,
                                                    bool readable) {
  const FolderKey key{d.letter, st.st_dev, st.st_ino};
  if (auto cached = listings.find(key); cached && sameTime(cached->mtime, st.st_mtim)) {
    // A listing read or changed too close to the folder's last change is kept when one
    // directory read finds the same names and inodes; it stays racy while the stamp is young.
    if (!cached->racy || sameNamesAndInodes(fd, *cached, readable)) {
      if (cached->racy && !isRacy(st.st_mtim)) {
        cached.reset();  // not shared with the cache, so the flag is set in place
        listings.writable(key)->racy = false;
        cached = listings.find(key);
      }
      listings.setChecked(key, now);
      return cached;
    }
    readable = false;  // the check has read the descriptor to its end
  }
  auto fresh = readFolder(fd, st, LinkBounds{rootFd}, attributes, err, readable);
  if (!fresh) {
    listings.drop(key);
    return nullptr;
  }
  listings.put(key, fresh, now);
  return fresh;
}

std::uint16_t Dos::Impl::follow(DosDrive& d, const DosPath& path, bool checkAll, bool withFd,
                                DosTarget& out) {
  const auto& parts = path.components;
  const std::size_t folders = parts.empty() ? 1 : parts.size();  // root included
  auto& chain = d.followed;
  const long long now = monotonicNs();
  const int rootFd = rootOf(d, now, checkAll);
  if (rootFd < 0) {
    chain.clear();
    return dos_error::kNotReady;
  }
  std::vector<FollowedFolder> way;
  way.reserve(folders);
  UniqueFd owned;  // the folder reached, when below the root
  int fd = rootFd;
  struct stat st {};
  std::shared_ptr<FolderListing> listing;
  std::string hostFolder = d.root;
  int err = 0;
  // The way has reached the folder st stands for, under that DOS name (the root: none).
  auto arrive = [&](const std::string& name, bool viaLink) {
    way.push_back(FollowedFolder{name, FolderKey{d.letter, st.st_dev, st.st_ino}, viaLink, now});
  };

  bool reached = false;
  if (!checkAll && folders > 1 && haveOpenat2) {
    // The host names of the folders on the way from listings checked within the last half
    // second, and the last folder opened beneath the root in one step.
    std::string relative;
    dev_t wantDev = 0;
    ino_t wantIno = 0;
    bool known = true;
    for (std::size_t i = 0; i + 1 < folders && known; ++i) {
      const std::string wantName = i == 0 ? std::string() : parts[i - 1];
      known = i < chain.size() && chain[i].name == wantName &&
              now - chain[i].checkedAtNs < kTrustedListingNs;
      const auto l = known ? listings.find(chain[i].key) : nullptr;
      const HostEntry* e = l && !l->racy ? l->find(parts[i]) : nullptr;
      known = e && e->isDir() && !e->viaLink();
      if (!known) break;
      way.push_back(chain[i]);
      if (i) relative += '/';
      relative.append(l->hostName(*e));
      wantDev = e->dev;
      wantIno = e->ino;
    }
    if (known && !withFd && listings.find(FolderKey{d.letter, wantDev, wantIno})) {
      // Only the listing is wanted and one is cached: a stat tells whether it is still the
      // folder's (a folder reached through a swapped link has another identity, and a
      // folder the cache knows was read through a checked descriptor).
      struct stat seen {};
      std::shared_ptr<FolderListing> cached;
      if (::fstatat(rootFd, relative.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(seen.st_mode) && seen.st_dev == wantDev && seen.st_ino == wantIno) {
        cached = listings.find(FolderKey{d.letter, seen.st_dev, seen.st_ino});
      }
      if (cached && !cached->racy && sameTime(cached->mtime, seen.st_mtim)) {
        st = seen;
        listing = std::move(cached);
        listings.setChecked(FolderKey{d.letter, st.st_dev, st.st_ino}, now);
        arrive(parts[folders - 2], false);
        hostFolder += "/" + relative;
        reached = true;
      }
    }
    if (known && !reached) {
      bool readable = false;
      owned.reset(openBeneath(rootFd, relative, readable));
      if (!owned.valid() && errno == ENOSYS) haveOpenat2 = false;
      if (owned.valid() && ::fstat(owned.get(), &st) == 0 && st.st_dev == wantDev &&
          st.st_ino == wantIno) {
        fd = owned.get();
        listing = listingOf(d, fd, st, rootFd, now, err, readable);
        if (!listing) return dos_error::kPathNotFound;
        arrive(parts[folders - 2], false);
        hostFolder += "/" + relative;
        reached = true;
      } else if (!haveOpenat2) {
        way.clear();
      } else {
        chain.clear();
        return dos_error::kPathNotFound;
      }
    }
    if (!reached) {
      way.clear();
      owned.reset();
    }
  }

  if (!reached) {
    // One folder at a time from the root: each step opened in the folder before it, never
    // through a link unless the listing vouched for it, and only when the folder reached
    // is the one that listing recorded.
    if (::fstat(fd, &st) != 0) {
      chain.clear();
      return dos_error::kNotReady;
    }
    listing = listingOf(d, fd, st, rootFd, now, err);
    if (!listing) {
      chain.clear();
      return dos_error::kNotReady;
    }
    arrive(std::string(), false);
    for (std::size_t i = 1; i < folders; ++i) {
      const HostEntry* e = listing->find(parts[i - 1]);
      if (!e || !e->isDir()) {
        chain = std::move(way);
        return dos_error::kPathNotFound;
      }
      const std::string hostName(listing->hostName(*e));
      bool readable = false;
      UniqueFd next(openStep(fd, hostName, e->viaLink(), readable));
      struct stat nextSt {};
      if (!next.valid() || ::fstat(next.get(), &nextSt) != 0 || nextSt.st_dev != e->dev ||
          nextSt.st_ino != e->ino) {
        chain = std::move(way);
        return dos_error::kPathNotFound;
      }
      const bool link = e->viaLink();  // e lies in the listing about to be replaced
      listing = listingOf(d, next.get(), nextSt, rootFd, now, err, readable);
      if (!listing) {
        chain = std::move(way);
        return dos_error::kPathNotFound;
      }
      owned = std::move(next);
      fd = owned.get();
      st = nextSt;
      hostFolder += "/" + hostName;
      arrive(parts[i - 1], link);
    }
  }
  chain = std::move(way);

  out.drive = &d;
  out.path = path;
  out.folderHost = std::move(hostFolder);
  if (owned.valid()) {
    out.folderFd = std::move(owned);
  } else if (withFd && fd == rootFd) {
    out.folderFd = d.rootFd.duplicate();
    if (!out.folderFd.valid()) return dos_error::kNotReady;
  }
  out.key = FolderKey{d.letter, st.st_dev, st.st_ino};
  out.folder = std::move(listing);
  out.entry = nullptr;
  if (!parts.empty()) {
    const std::string& lastName = parts.back();
    const bool pattern = std::any_of(lastName.begin(), lastName.end(), dosname::isWildcard);
    if (!pattern) out.entry = out.folder->find(lastName);
  }
  return dos_error::kNone;
}

int Dos::Impl::rootOf(DosDrive& d, long long now, bool check) {
  if (d.rootFd.valid() && !check && !d.config.floppy &&
      now - d.rootCheckedAtNs < kTrustedListingNs) {
    return d.rootFd.get();
  }
  struct stat st {};
  if (::stat(d.root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    d.rootFd.reset();
    return -1;
  }
  if (!d.rootFd.valid() || st.st_dev != d.rootDev || st.st_ino != d.rootIno) {
    d.rootFd.reset(::open(d.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat opened {};
    if (!d.rootFd.valid() || ::fstat(d.rootFd.get(), &opened) != 0) {
      d.rootFd.reset();
      return -1;
    }
    d.rootDev = opened.st_dev;
    d.rootIno = opened.st_ino;
  }
  d.rootCheckedAtNs = now;
  return d.rootFd.get();
}

UniqueFd Dos::Impl::entryPath(const DosTarget& t, struct stat& st, int& err) {
  const std::string name(t.hostName());
  const bool link = t.entry->viaLink();
  UniqueFd fd(
      ::openat(t.folderFd.get(), name.c_str(), O_PATH | O_CLOEXEC | (link ? 0 : O_NOFOLLOW)));
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
    err = errno;
    return {};
  }
  // An entry that became a link, or a link that leads elsewhere now, is not the entry.
  if (S_ISLNK(st.st_mode) || (link && (st.st_dev != t.entry->dev || st.st_ino != t.entry->ino))) {
    err = ENOENT;
    return {};
  }
  return fd;
}

UniqueFd Dos::Impl::openEntry(const DosTarget& t, int flags, struct stat& st, int& err) {
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // the entry could have become a pipe
  UniqueFd fd;
  if (t.entry->viaLink()) {
    UniqueFd where = entryPath(t, st, err);
    if (!where.valid()) return {};
    if (!S_ISREG(st.st_mode)) {
      err = EACCES;
      return {};
    }
    fd.reset(::open(FdPath(where.get()).c_str(), flags));
  } else {
    fd.reset(::openat(t.folderFd.get(), std::string(t.hostName()).c_str(), flags | O_NOFOLLOW));
  }
  if (!fd.valid()) {
    err = errno == ELOOP ? ENOENT : errno;
    return {};
  }
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    err = EACCES;
    return {};
  }
  // O_NONBLOCK stays: reads and writes of a regular file never wait for it.
  return fd;
}

bool Dos::Impl::writeProtected(const DosDrive& d) const {
  if (d.config.readOnly) return true;  // a read-only drive refuses every change
  if (!d.config.floppy) return false;
  struct stat st {};
  return ::stat(d.root.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool Dos::Impl::holdsCurrentDirectory(const std::string& hostFolder) {
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (!drives[i]) continue;
    DosPath p;
    p.drive = static_cast<char>('A' + i);
    p.components = drives[i]->cwd;
    DosTarget t;
    if (locate(p, t, false) != 0) continue;
    const std::string cwdHost = t.isRoot() ? t.folderHost : t.entry ? t.entryHostPath() : "";
    if (!cwdHost.empty() && isInsideFolder(cwdHost, hostFolder)) return true;
  }
  return false;
}

void Dos::Impl::noteChange(const FolderKey& key, int folderFd, std::string_view hostName) {
  FolderListing* l = listings.writable(key);
  if (!l) return;
  struct stat dir {};
  if (::fstat(folderFd, &dir) != 0) {
    dropFolder(key);
    return;
  }
  const std::string name(hostName);
  const HostEntry* known = nullptr;
  if (const auto plain = plainDosName(hostName)) known = l->find(*plain);
  if (!known || l->hostName(*known) != hostName) known = l->findHostName(hostName);
  struct stat st {};
  bool kept = true;
  if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))) {
    kept = !known || l->erase(known);
  } else if (S_ISLNK(st.st_mode) || (known && known->viaLink())) {
    kept = false;  // a fresh read judges where links lead
  } else if (known) {
    kept = known->isDir() == S_ISDIR(st.st_mode);
    if (kept) {
      l->refresh(const_cast<HostEntry&>(*known), st, attributes.readAt(folderFd, hostName, st));
    }
  } else {
    kept = l->insert(hostName, st, attributes.readAt(folderFd, hostName, st), false);
  }
  if (!kept) {
    dropFolder(key);
    return;
  }
  // Current now, but under the same rule as a listing just read: a change of the host in
  // the same clock tick would not show in the folder's time stamp. A listing that was racy
  // stays so until a check against the folder finds it whole.
  l->mtime = dir.st_mtim;
  l->racy = l->racy || isRacy(dir.st_mtim);
  l->stamp = packDosStamp(dir.st_mtim.tv_sec);
  listings.resized(key);
}

void Dos::Impl::noteChange(DosTarget& t, std::string hostName) {
  t.entry = nullptr;
  t.folder.reset();  // a listing held elsewhere would be copied rather than changed
  noteChange(t.key, t.folderFd.get(), hostName);
}

void Dos::Impl::dropFolder(const FolderKey& key) {
  listings.drop(key);
}

void Dos::Impl::dropAllCaches() {
  listings.clear();
  for (auto& d : drives) {
    if (d) d->followed.clear();
  }
  forgetStoredBytes();
}

std::string Dos::Impl::hostNameForNew(const FolderKey& folder, std::string_view dosName,
                                      std::optional<mode_t>* mode) {
  const auto fcb = dosname::toFcb(dosName);
  for (auto it = departed.rbegin(); it != departed.rend(); ++it) {
    if (it->folder == folder && it->fcb == fcb) {
      std::string name = std::move(it->hostName);
      if (mode) *mode = it->mode;
      departed.erase(std::next(it).base());
      return name;
    }
  }
  return hostNameForNewDosName(dosName);
}

void Dos::Impl::noteDeparture(const DosTarget& t, const struct stat& st) {
  const std::string dosName = t.entry->dosName();
  const std::string_view hostName = t.hostName();
  if (hostName == hostNameForNewDosName(dosName)) return;
  // The same DOS name made again in this folder gets this host name back.
  std::erase_if(departed,
                [&](const DepartedName& n) { return n.folder == t.key && n.fcb == t.entry->fcb; });
  departed.push_back(DepartedName{t.key, t.entry->fcb, std::string(hostName), st.st_mode & 07777});
  if (departed.size() > kMaxDeparted) departed.pop_front();
}

std::uint64_t Dos::Impl::storedBytes(DosDrive& d) {
  if (!d.storedBytes) d.storedBytes = storedBytesUnder(d.root);
  return *d.storedBytes;
}

void Dos::Impl::addStoredBytes(const std::string& hostPath, std::int64_t delta) {
  for (auto& d : drives) {
    if (!d || !d->config.size || !d->storedBytes || !isInsideFolder(hostPath, d->root)) continue;
    const auto now = static_cast<std::int64_t>(*d->storedBytes) + delta;
    d->storedBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0));
  }
}

std::optional<std::uint64_t> Dos::Impl::room(const std::string& hostPath) {
  std::optional<std::uint64_t> result;
  for (auto& d : drives) {
    if (!d || !d->config.size || !isInsideFolder(hostPath, d->root)) continue;
    const std::uint64_t used = storedBytes(*d);
    const std::uint64_t left = *d->config.size > used ? *d->config.size - used : 0;
    result = result ? std::min(*result, left) : left;
  }
  return result;
}

void Dos::Impl::forgetStoredBytes() {
  for (auto& d : drives) {
    if (d) d->storedBytes.reset();
  }
}

}  // namespace qz::platform
