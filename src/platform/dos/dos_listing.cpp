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
  alignas(8) char buf[32768];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buf + off);
      off += d->d_reclen;
      const std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      const auto type = d->d_type;
      if (type == DT_LNK || type == DT_UNKNOWN) return false;
      if (type != DT_REG && type != DT_DIR) continue;  // a read leaves these out by type too
      const auto it = known.find(name);
      if (it == known.end() || it->second != std::pair{d->d_ino, type == DT_DIR}) return false;
      ++matched;
    }
  }
  // Host names are unique in a folder: as many matches as entries means every entry is there.
  return matched == listing.entries.size();
}

namespace {

struct RawEntry {
  std::string name;
  struct stat st;
  std::uint8_t attr;
  bool link;
  bool pending;
};

bool fcbLess(const HostEntry& a, const std::array<char, 11>& k) {
  return a.fcb < k;
}

// A symbolic link is followed when it leads to a regular file or a folder inside the
// drive's root folder, and (for a folder) not to the folder that holds it or one above:
// such a link would make a walk go round in circles.
bool readLink(int dirFd, const char* name, const LinkBounds& bounds, std::string& rootReal,
              std::string& folderReal, DosAttributeStore& attributes, RawEntry& e) {
  UniqueFd target(::openat(dirFd, name, O_PATH | O_CLOEXEC));
  if (!target.valid() || ::fstat(target.get(), &e.st) != 0) return false;
  if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) return false;
  if (rootReal.empty()) rootReal = realPathOfFd(bounds.rootFd);
  const std::string real = realPathOfFd(target.get());
  if (rootReal.empty() || real.empty() || !isInsideFolder(real, rootReal)) return false;
  if (S_ISDIR(e.st.st_mode)) {
    if (folderReal.empty()) folderReal = realPathOfFd(dirFd);
    if (folderReal.empty() || isInsideFolder(folderReal, real)) return false;
  }
  e.attr = attributes.readFd(target.get(), e.st);
  e.link = true;
  return true;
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
  std::string out;
  out.reserve(12);
  for (std::size_t i = 0; i < 8 && fcb[i] != ' '; ++i) out.push_back(fcb[i]);
  if (fcb[8] != ' ') {
    out.push_back('.');
    for (std::size_t i = 8; i < 11 && fcb[i] != ' '; ++i) out.push_back(fcb[i]);
  }
  return out;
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

  std::vector<RawEntry> raw;
  std::string rootReal;
  std::string folderReal;
  alignas(8) char buf[32768];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      return nullptr;
    }
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buf + off);
      off += d->d_reclen;
      const std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      // The type from the directory read spares a stat for everything DOS never sees.
      const auto type = d->d_type;
      if (type != DT_REG && type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN) continue;
      RawEntry e{std::string(name), {}, 0, false, false};
      if (type == DT_REG) {
        // Its facts wait until a search needs them; the directory read gives its identity.
        e.st.st_mode = S_IFREG;
        e.st.st_dev = self.st_dev;
        e.st.st_ino = d->d_ino;
        e.pending = true;
      } else if (type == DT_LNK) {
        if (!readLink(fd, d->d_name, bounds, rootReal, folderReal, attributes, e)) continue;
      } else {
        if (::fstatat(fd, d->d_name, &e.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(e.st.st_mode)) {
          if (!readLink(fd, d->d_name, bounds, rootReal, folderReal, attributes, e)) continue;
        } else if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) {
          continue;
        } else {
          e.attr = attributes.readAt(fd, name, e.st);
        }
      }
      raw.push_back(std::move(e));
    }
  }
  own.reset();

  std::sort(raw.begin(), raw.end(),
            [](const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
  std::vector<std::string> hostNames;
  hostNames.reserve(raw.size());
  std::size_t nameBytes = 0;
  for (auto& e : raw) {
    nameBytes += e.name.size();
    hostNames.push_back(std::move(e.name));
  }
  const std::vector<std::string> dosNames = assignDosNames(hostNames);

  listing->names.reserve(nameBytes);
  listing->entries.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto& r = raw[i];
    const std::string& hostName = hostNames[i];
    if (hostName.size() > 0xFFFF) continue;
    HostEntry e;
    e.fcb = dosname::toFcb(dosNames[i]);
    e.flags = static_cast<std::uint8_t>((S_ISDIR(r.st.st_mode) ? HostEntry::kDir : 0) |
                                        (r.link ? HostEntry::kLink : 0));
    const auto plain = plainDosName(hostName);
    if (!plain || *plain != dosNames[i]) {
      e.flags |= HostEntry::kAlias;
      ++listing->aliases;
      if (plain) {
        e.flags |= HostEntry::kDisplaced;
        ++listing->displaced;
      }
    }
    e.nameAt = static_cast<std::uint32_t>(listing->names.size());
    e.nameLen = static_cast<std::uint16_t>(hostName.size());
    listing->names.append(hostName);
    e.dev = r.st.st_dev;
    e.ino = r.st.st_ino;
    if (r.pending) {
      e.flags |= HostEntry::kPending;
      ++listing->pending;
    } else {
      listing->refresh(e, r.st, r.attr);
    }
    listing->entries.push_back(e);
  }
  std::sort(listing->entries.begin(), listing->entries.end(),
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
