#pragma once
// Listings of host folders as DOS sees them, cached per folder. A listing is taken with
// stat only (files are never opened), names get their DOS form (aliases included), and the
// entries are kept in listing order. A cached listing is used again only while the folder's
// modification time (nanoseconds), device and inode are unchanged, and never when it was
// read so soon after the folder's last change that a further change could share its time
// stamp; the layer drops a folder's listing whenever it writes there itself.
//
// Folders on the way to the one a call works in need not be checked on every call: a
// listing checked less than half a second ago may be used for them as it is (see
// Dos::Impl::follow for how that stays safe).

#include <sys/stat.h>

#include <array>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_attributes.hpp"
#include "platform/dos/dos_datetime.hpp"

namespace qz::platform {

struct HostEntry {
  std::string dosName;         // upper-case 8.3 name (CP437), alias where needed
  std::array<char, 11> fcb{};  // the name in 11-character form, for pattern matching
  std::string hostName;        // the name on the host (UTF-8 bytes)
  std::uint8_t attr = 0;
  std::uint32_t size = 0;
  DosStamp stamp;
  bool isDir = false;
  bool viaLink = false;  // a symbolic link whose target lies inside the drive's folder
  dev_t dev = 0;         // identity of the file or folder (of the link's target)
  ino_t ino = 0;
};

struct FolderListing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  bool racy = false;               // read too soon after a change to be trusted again
  DosStamp stamp;                  // of the folder itself (its "." and ".." entries)
  std::vector<HostEntry> entries;  // in listing order

  const HostEntry* find(std::string_view dosName) const;
  const HostEntry* findHostName(std::string_view hostName) const;
};

// Reads a host folder. Entries that are neither regular files nor folders, and symbolic
// links that are dangling or lead outside driveRoot (the drive's folder), are left out:
// DOS never sees them. Returns null with err set when the folder cannot be read.
std::shared_ptr<FolderListing> readFolder(const std::string& hostPath, const std::string& driveRoot,
                                          DosAttributeStore& attributes, int& err);

// How long a checked listing may serve for the folders on the way to another one.
inline constexpr long long kTrustedListingNs = 500'000'000;
// The monotonic clock the cache keeps its check times on.
long long monotonicNs();

// True when a real (symlink-free) path lies in or below the real path of a folder.
bool isInsideFolder(std::string_view realPath, std::string_view realFolder);

class FolderCache {
 public:
  FolderCache(std::string driveRoot, DosAttributeStore& attributes)
      : root_(std::move(driveRoot)), attributes_(attributes) {}

  // The current listing of a folder of this drive (err set and null when it is missing).
  std::shared_ptr<const FolderListing> get(const std::string& hostPath, int& err);
  // The listing as checked within the last half second, else as get() finds it. checkedAt
  // tells when it was last checked (monotonicNs).
  std::shared_ptr<const FolderListing> recent(const std::string& hostPath, int& err,
                                              long long& checkedAt);
  void drop(const std::string& hostPath) { folders_.erase(hostPath); }
  // Drops a folder and everything cached below it.
  void dropTree(const std::string& hostPath);
  void clear() { folders_.clear(); }

 private:
  struct Cached {
    std::shared_ptr<const FolderListing> listing;
    long long checkedAtNs = 0;  // monotonic clock
  };
  std::string root_;
  DosAttributeStore& attributes_;
  std::unordered_map<std::string, Cached> folders_;
};

}  // namespace qz::platform
