#include "platform/dos/dos_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/dos/dos_alias.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform {

namespace {

// A listing read less than this long after the folder's last change is not used again:
// host time stamps advance in clock ticks, so a later change could carry the same stamp.
constexpr long long kRacyWindowNs = 50'000'000;
// Folders kept at most; beyond it the cache starts afresh.
constexpr std::size_t kMaxCachedFolders = 50'000;

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool isRacy(const timespec& mtime) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long diff = (static_cast<long long>(now.tv_sec) - mtime.tv_sec) * 1'000'000'000LL +
                         (now.tv_nsec - mtime.tv_nsec);
  return diff < kRacyWindowNs;
}

std::string realPathOf(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  std::free(real);
  return out;
}

struct RawEntry {
  std::string name;
  struct stat st;
  bool link;
};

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

const HostEntry* FolderListing::find(std::string_view dosName) const {
  // Entries are in listing order, which is the order of their 11-character forms.
  const auto key = dosname::toFcb(dosName);
  auto it =
      std::lower_bound(entries.begin(), entries.end(), key,
                       [](const HostEntry& e, const std::array<char, 11>& k) { return e.fcb < k; });
  return it != entries.end() && it->fcb == key ? &*it : nullptr;
}

const HostEntry* FolderListing::findHostName(std::string_view hostName) const {
  for (const auto& e : entries) {
    if (e.hostName == hostName) return &e;
  }
  return nullptr;
}

std::shared_ptr<FolderListing> readFolder(const std::string& hostPath, const std::string& driveRoot,
                                          DosAttributeStore& attributes, int& err) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  auto listing = std::make_shared<FolderListing>();
  struct stat self {};
  if (::fstat(fd, &self) != 0) {
    err = errno;
    ::close(fd);
    return nullptr;
  }
  listing->dev = self.st_dev;
  listing->ino = self.st_ino;
  listing->mtime = self.st_mtim;
  listing->racy = isRacy(self.st_mtim);
  listing->stamp = packDosStamp(self.st_mtim.tv_sec);

  std::vector<RawEntry> raw;
  std::string rootReal;
  alignas(8) char buf[32768];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      ::close(fd);
      return nullptr;
    }
    if (n == 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* d = reinterpret_cast<const dirent64*>(buf + off);
      off += d->d_reclen;
      const std::string_view name = d->d_name;
      if (name == "." || name == "..") continue;
      RawEntry e{std::string(name), {}, false};
      if (::fstatat(fd, d->d_name, &e.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(e.st.st_mode)) {
        // Followed only when it stays inside the drive's folder.
        if (rootReal.empty()) rootReal = realPathOf(driveRoot);
        const std::string full = hostPath + "/" + e.name;
        const std::string target = realPathOf(full);
        if (target.empty() || !isInsideFolder(target, rootReal)) continue;
        if (::stat(full.c_str(), &e.st) != 0) continue;
        e.link = true;
      }
      if (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode)) continue;
      raw.push_back(std::move(e));
    }
  }
  ::close(fd);

  std::sort(raw.begin(), raw.end(),
            [](const RawEntry& a, const RawEntry& b) { return a.name < b.name; });
  std::vector<std::string> hostNames;
  hostNames.reserve(raw.size());
  for (const auto& e : raw) hostNames.push_back(e.name);
  const std::vector<std::string> dosNames = assignDosNames(hostNames);

  listing->entries.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto& r = raw[i];
    HostEntry e;
    e.dosName = dosNames[i];
    e.fcb = dosname::toFcb(e.dosName);
    e.hostName = r.name;
    e.isDir = S_ISDIR(r.st.st_mode);
    e.viaLink = r.link;
    e.dev = r.st.st_dev;
    e.ino = r.st.st_ino;
    e.attr = attributes.read(hostPath + "/" + r.name, r.st, r.link);
    e.size = e.isDir ? 0 : static_cast<std::uint32_t>(std::min<off_t>(r.st.st_size, 0xFFFFFFFF));
    e.stamp = packDosStamp(r.st.st_mtim.tv_sec);
    listing->entries.push_back(std::move(e));
  }
  std::sort(listing->entries.begin(), listing->entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.fcb < b.fcb; });
  return listing;
}

std::shared_ptr<const FolderListing> FolderCache::get(const std::string& hostPath, int& err) {
  const long long now = monotonicNs();
  // A folder not cached yet is simply read (the read takes its facts from the open folder).
  if (auto it = folders_.find(hostPath); it != folders_.end()) {
    struct stat st {};
    const bool found = ::stat(hostPath.c_str(), &st) == 0;
    if (!found || !S_ISDIR(st.st_mode)) {
      err = found ? ENOTDIR : errno;
      folders_.erase(it);
      return nullptr;
    }
    const auto& l = *it->second.listing;
    if (l.dev == st.st_dev && l.ino == st.st_ino && !l.racy && sameTime(l.mtime, st.st_mtim)) {
      it->second.checkedAtNs = now;
      return it->second.listing;
    }
  }
  auto fresh = readFolder(hostPath, root_, attributes_, err);
  if (!fresh) {
    folders_.erase(hostPath);
    return nullptr;
  }
  if (folders_.size() >= kMaxCachedFolders) folders_.clear();
  folders_[hostPath] = Cached{fresh, now};
  return fresh;
}

std::shared_ptr<const FolderListing> FolderCache::recent(const std::string& hostPath, int& err,
                                                         long long& checkedAt) {
  if (auto it = folders_.find(hostPath); it != folders_.end()) {
    if (!it->second.listing->racy && monotonicNs() - it->second.checkedAtNs < kTrustedListingNs) {
      checkedAt = it->second.checkedAtNs;
      return it->second.listing;
    }
  }
  checkedAt = monotonicNs();
  return get(hostPath, err);
}

void FolderCache::dropTree(const std::string& hostPath) {
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (isInsideFolder(it->first, hostPath)) {
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace qz::platform
