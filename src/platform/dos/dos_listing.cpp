#include "platform/dos/dos_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "platform/dos/dos_alias.hpp"
#include "platform/dos/dos_fd.hpp"
#include "platform/dos/dos_names.hpp"
#include "platform/dos_types.hpp"

namespace qz::platform {

namespace {

// A descriptor to read the entries of the folder dirFd stands for (which may be an O_PATH
// one): a new one, owned by own.
int openForReading(int dirFd, UniqueFd& own) {
  own.reset(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return own.get();
}

// Reads the entries of the directory fd ("." and ".." included) and gives each to onEntry
// until it returns false. -1 when a read fails (errno set), 0 when onEntry stopped it, 1 at
// the end.
template <class OnEntry>
int forEachDirEntry(int fd, OnEntry&& onEntry) {
  alignas(8) char buf[32768];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 1;
    for (ssize_t off = 0; off < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buf + off);
      off += d->d_reclen;
      if (!onEntry(*d)) return 0;
    }
  }
}

// A listing read less than this long after the folder's last change is not used again:
// host time stamps advance in clock ticks, so a later change could carry the same stamp.
constexpr long long kRacyWindowNs = 50'000'000;

}  // namespace

bool isRacy(const timespec& mtime) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long diff = (static_cast<long long>(now.tv_sec) - mtime.tv_sec) * 1'000'000'000LL +
                         (now.tv_nsec - mtime.tv_nsec);
  return diff < kRacyWindowNs;
}

bool sameNamesAndInodes(int dirFd, const FolderListing& listing, bool readableAtStart) {
  // Name -> inode and kind: an inode number freed by the host can come back at once for a
  // new entry of the other kind under the same name.
  std::unordered_map<std::string_view, std::pair<ino_t, bool>> known;
  known.reserve(listing.entries.size());
  for (const auto& e : listing.entries) {
    if (e.viaLink()) return false;
    known.emplace(listing.hostName(e), std::pair{e.ino, e.isDir()});
  }
  UniqueFd own;
  const int fd = readableAtStart ? dirFd : openForReading(dirFd, own);
  if (fd < 0) return false;
  std::size_t matched = 0;
  const int read = forEachDirEntry(fd, [&](const dirent64& d) {
    const std::string_view name = d.d_name;
    if (name == "." || name == "..") return true;
    if (d.d_type == DT_LNK || d.d_type == DT_UNKNOWN) return false;
    if (d.d_type != DT_REG && d.d_type != DT_DIR) return true;  // a read leaves these out too
    const auto it = known.find(name);
    if (it == known.end() || it->second != std::pair{d.d_ino, d.d_type == DT_DIR}) return false;
    ++matched;
    return true;
  });
  if (read != 1) return false;
  // Host names are unique in a folder: as many matches as entries means every entry is there.
  return matched == listing.entries.size();
}

namespace {

bool fcbLess(const HostEntry& a, const std::array<char, 11>& k) {
  return a.fcb < k;
}

// A symbolic link is followed when it leads to a regular file or a folder inside the
// drive's root folder, and (for a folder) not to the folder that holds it or one above:
// such a link would make a walk go round in circles.
bool readLink(int dirFd, const char* name, const LinkBounds& bounds, std::string& rootReal,
              std::string& folderReal, DosAttributeStore& attributes, struct stat& st,
              std::uint8_t& attr) {
  UniqueFd target(::openat(dirFd, name, O_PATH | O_CLOEXEC));
  if (!target.valid() || ::fstat(target.get(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  if (rootReal.empty()) rootReal = realPathOfFd(bounds.rootFd);
  const std::string real = realPathOfFd(target.get());
  if (rootReal.empty() || real.empty() || !isInsideFolder(real, rootReal)) return false;
  if (S_ISDIR(st.st_mode)) {
    if (folderReal.empty()) folderReal = realPathOfFd(dirFd);
    if (folderReal.empty() || isInsideFolder(folderReal, real)) return false;
  }
  attr = attributes.readFd(target.get(), st);
  return true;
}

// The types of entries a listing may hold: regular files, folders, and links (and entries
// of unknown type) that may lead to one.
bool mayList(unsigned char type) {
  return type == DT_REG || type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN;
}

// Directories larger than this are read twice: once to count their entries and name bytes,
// so that the listing is allocated once at its final size (a growing array holds its old
// and its new copy at once, which would double the memory a folder of 20,000 files takes).
constexpr off_t kCountFirstBytes = 64 * 1024;

// Counts the entries a read may list and the bytes of their names, then rewinds.
bool countEntries(int fd, std::size_t& entries, std::size_t& nameBytes) {
  entries = nameBytes = 0;
  const int read = forEachDirEntry(fd, [&](const dirent64& d) {
    if (!mayList(d.d_type)) return true;
    ++entries;
    nameBytes += std::char_traits<char>::length(d.d_name);
    return true;
  });
  if (read != 1) return false;
  return ::lseek(fd, 0, SEEK_SET) == 0;
}

}  // namespace

long long monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

bool isInsideFolder(std::string_view realPath, std::string_view realFolder) {
  if (realFolder.empty() || realPath.substr(0, realFolder.size()) != realFolder) return false;
  if (realPath.size() == realFolder.size()) return true;
  return realFolder.back() == '/' || realPath[realFolder.size()] == '/';
}

std::string realPathOfFd(int fd) {
  char buf[4096];
  const ssize_t n = ::readlink(FdPath(fd).c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf || buf[0] != '/') return {};
  std::string out(buf, static_cast<std::size_t>(n));
  // A folder removed since shows as "... (deleted)": it lies nowhere.
  if (out.size() > 10 && out.compare(out.size() - 10, 10, " (deleted)") == 0) return {};
  return out;
}

std::string HostEntry::dosName() const {
  return dosname::fromFcb(fcb);
}

const HostEntry* FolderListing::findFcb(const std::array<char, 11>& key) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), key, fcbLess);
  return it != entries.end() && it->fcb == key ? &*it : nullptr;
}

const HostEntry* FolderListing::find(std::string_view dosName) const {
  return findFcb(dosname::toFcb(dosName));
}

const HostEntry* FolderListing::findHostName(std::string_view hostName) const {
  for (const auto& e : entries) {
    if (this->hostName(e) == hostName) return &e;
  }
  return nullptr;
}

std::size_t FolderListing::bytes() const {
  constexpr std::size_t kBookkeeping = 128;  // the cache's map and list nodes
  return sizeof(FolderListing) + names.capacity() + entries.capacity() * sizeof(HostEntry) +
         kBookkeeping;
}

void FolderListing::refresh(HostEntry& e, const struct stat& st, std::uint8_t attr) {
  if (e.pending()) {
    e.flags &= static_cast<std::uint8_t>(~HostEntry::kPending);
    --pending;
  }
  e.attr = attr;
  e.size =
      S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  e.stamp = packDosStamp(st.st_mtim.tv_sec);
  if (!(e.flags & HostEntry::kLink)) {
    e.dev = st.st_dev;
    e.ino = st.st_ino;
  }
}

bool FolderListing::insert(std::string_view hostName, const struct stat& st, std::uint8_t attr,
                           bool link) {
  // A name of its own that no entry holds changes no other name: aliases never take a name
  // that is taken, and the ones they chose were the first free ones before it came.
  const auto plain = plainDosName(hostName);
  if (!plain || hostName.size() > 0xFFFF) return false;
  const auto key = dosname::toFcb(*plain);
  auto it = std::lower_bound(entries.begin(), entries.end(), key, fcbLess);
  if (it != entries.end() && it->fcb == key) return false;
  HostEntry e;
  e.fcb = key;
  e.flags = static_cast<std::uint8_t>((S_ISDIR(st.st_mode) ? HostEntry::kDir : 0) |
                                      (link ? HostEntry::kLink : 0));
  e.nameAt = static_cast<std::uint32_t>(names.size());
  e.nameLen = static_cast<std::uint16_t>(hostName.size());
  e.dev = st.st_dev;
  e.ino = st.st_ino;
  refresh(e, st, attr);
  names.append(hostName);
  entries.insert(it, e);
  return true;
}

void FolderListing::readPendingFacts(int dirFd, DosAttributeStore& attributes) {
  for (auto& e : entries) {
    if (!e.pending()) continue;
    const std::string name(hostName(e));
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      const dev_t readDev = e.dev;
      const ino_t readIno = e.ino;
      refresh(e, st, attributes.readAt(dirFd, name, st));
      e.dev = readDev;  // the identity stays the one the directory read gave
      e.ino = readIno;
    }
  }
  settlePendingFacts();
}

void FolderListing::settlePendingFacts() {
  for (auto& e : entries) {
    if (!e.pending()) continue;
    e.flags &= static_cast<std::uint8_t>(~HostEntry::kPending);
    e.attr = dos_attr::kArchive;
    e.size = 0;
    e.stamp = stamp;
  }
  pending = 0;
}

bool FolderListing::erase(const HostEntry* e) {
  // The name set free could go to an alias (the first free number of its stem) or to an
  // entry whose own 8.3 name was taken: then the folder's names are worked out again.
  const bool tilde = std::find(e->fcb.begin(), e->fcb.end(), '~') != e->fcb.end();
  if ((e->flags & HostEntry::kAlias) || (tilde && aliases > 0) || displaced > 0) return false;
  if (e->pending()) --pending;
  entries.erase(entries.begin() + (e - entries.data()));
  // Host names of erased entries stay in the buffer until it is mostly garbage.
  std::size_t live = 0;
  for (const auto& x : entries) live += x.nameLen;
  if (names.size() > 4096 && live * 2 < names.size()) {
    std::string packed;
    packed.reserve(live);
    for (auto& x : entries) {
      const auto at = static_cast<std::uint32_t>(packed.size());
      packed.append(names, x.nameAt, x.nameLen);
      x.nameAt = at;
    }
    names = std::move(packed);
  }
  return true;
}

std::shared_ptr<FolderListing> readFolder(int dirFd, const struct stat& self,
                                          const LinkBounds& bounds, DosAttributeStore& attributes,
                                          int& err, bool readableAtStart) {
  UniqueFd own;
  const int fd = readableAtStart ? dirFd : openForReading(dirFd, own);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  auto listing = std::make_shared<FolderListing>();
  listing->dev = self.st_dev;
  listing->ino = self.st_ino;
  listing->mtime = self.st_mtim;
  listing->racy = isRacy(self.st_mtim);
  listing->stamp = packDosStamp(self.st_mtim.tv_sec);

  if (self.st_size > kCountFirstBytes) {
    std::size_t count = 0, nameBytes = 0;
    if (countEntries(fd, count, nameBytes)) {
      listing->entries.reserve(count);
      listing->names.reserve(nameBytes);
    }
  }
  std::string rootReal;
  std::string folderReal;
  // One entry of the directory read: its facts now (folders, links), or pending (files).
  auto add = [&](const dirent64& d) {
    const std::string_view name = d.d_name;
    // The type from the directory read spares a stat for everything DOS never sees.
    if (name == "." || name == ".." || name.size() > 0xFFFF || !mayList(d.d_type)) return true;
    HostEntry e;
    struct stat st {};
    std::uint8_t attr = 0;
    if (d.d_type == DT_REG) {
      // Its facts wait until a search needs them; the directory read gives its identity.
      e.flags = HostEntry::kPending;
      e.dev = self.st_dev;
      e.ino = d.d_ino;
      ++listing->pending;
    } else {
      if (d.d_type != DT_LNK && ::fstatat(fd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return true;
      }
      if (d.d_type == DT_LNK || S_ISLNK(st.st_mode)) {
        if (!readLink(fd, d.d_name, bounds, rootReal, folderReal, attributes, st, attr)) {
          return true;
        }
        e.flags = HostEntry::kLink;
      } else if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        attr = attributes.readAt(fd, name, st);
      } else {
        return true;
      }
      if (S_ISDIR(st.st_mode)) e.flags |= HostEntry::kDir;
      e.dev = st.st_dev;
      e.ino = st.st_ino;
      listing->refresh(e, st, attr);
    }
    e.nameAt = static_cast<std::uint32_t>(listing->names.size());
    e.nameLen = static_cast<std::uint16_t>(name.size());
    listing->names.append(name);
    listing->entries.push_back(e);
    return true;
  };
  if (forEachDirEntry(fd, add) < 0) {
    err = errno;
    return nullptr;
  }
  own.reset();

  // DOS names in sorted host-name order (never the order the host lists them in), then the
  // entries in the order of their DOS names.
  auto& entries = listing->entries;
  const FolderListing& l = *listing;
  std::sort(entries.begin(), entries.end(),
            [&](const HostEntry& a, const HostEntry& b) { return l.hostName(a) < l.hostName(b); });
  assignDosNames(
      entries.size(), [&](std::size_t i) { return l.hostName(entries[i]); },
      [&](std::size_t i, const std::array<char, 11>& fcb, DosNameKind kind) {
        HostEntry& e = entries[i];
        e.fcb = fcb;
        if (kind == DosNameKind::Plain) return;
        e.flags |= HostEntry::kAlias;
        ++listing->aliases;
        if (kind == DosNameKind::Displaced) {
          e.flags |= HostEntry::kDisplaced;
          ++listing->displaced;
        }
      });
  std::sort(entries.begin(), entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.fcb < b.fcb; });
  return listing;
}

std::shared_ptr<FolderListing> ListingCache::find(const FolderKey& key, long long* checkedAtNs) {
  auto it = nodes_.find(key);
  if (it == nodes_.end()) return nullptr;
  uses_.splice(uses_.begin(), uses_, it->second.use);
  if (checkedAtNs) *checkedAtNs = it->second.checkedAtNs;
  return it->second.listing;
}

void ListingCache::put(const FolderKey& key, std::shared_ptr<FolderListing> listing,
                       long long checkedAtNs) {
  drop(key);
  uses_.push_front(key);
  Node node;
  node.bytes = listing->bytes();
  node.listing = std::move(listing);
  node.checkedAtNs = checkedAtNs;
  node.use = uses_.begin();
  bytes_ += node.bytes;
  nodes_.emplace(key, std::move(node));
  trim();
}

void ListingCache::setChecked(const FolderKey& key, long long checkedAtNs) {
  if (auto it = nodes_.find(key); it != nodes_.end()) it->second.checkedAtNs = checkedAtNs;
}

FolderListing* ListingCache::writable(const FolderKey& key) {
  auto it = nodes_.find(key);
  if (it == nodes_.end()) return nullptr;
  auto& listing = it->second.listing;
  if (listing.use_count() > 1) listing = std::make_shared<FolderListing>(*listing);
  return listing.get();
}

void ListingCache::resized(const FolderKey& key) {
  auto it = nodes_.find(key);
  if (it == nodes_.end()) return;
  bytes_ -= it->second.bytes;
  it->second.bytes = it->second.listing->bytes();
  bytes_ += it->second.bytes;
  trim();
}

void ListingCache::drop(const FolderKey& key) {
  auto it = nodes_.find(key);
  if (it == nodes_.end()) return;
  bytes_ -= it->second.bytes;
  uses_.erase(it->second.use);
  nodes_.erase(it);
}

void ListingCache::clear() {
  nodes_.clear();
  uses_.clear();
  bytes_ = 0;
}

void ListingCache::trim() {
  // The listing used last always stays, however big, and so do listings that a search
  // still reads: dropping them would free nothing, and the walk comes back to them.
  auto it = uses_.end();
  while (bytes_ > budget_ && it != uses_.begin()) {
    --it;
    if (it == uses_.begin()) break;
    const auto node = nodes_.find(*it);
    if (node->second.listing.use_count() > 1) continue;
    const FolderKey key = *it;
    it = std::next(it);
    drop(key);
  }
}

}  // namespace qz::platform
