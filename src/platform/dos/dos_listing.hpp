#pragma once
// Listings of host folders as DOS sees them. A listing is read from a folder's descriptor:
// the directory read gives the names and their types, stat gives the facts of regular files
// and folders (nothing else is ever looked at), names get their DOS form (aliases
// included), and the entries are kept in listing order. Entries are compact: the host names
// of a folder share one buffer, and the DOS name is kept in its 11-character form only.
//
// Listings are cached by the folder's identity (drive, device, inode) under a byte budget,
// the least recently used going first. A cached listing is used again only while the
// folder's modification time (nanoseconds) is unchanged; one read so soon after the folder's
// last change that a further change could share its time stamp is used again only after a
// directory read finds the same names and inodes. Changes the layer makes itself are written
// into the cached listing in place.

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_attributes.hpp"
#include "platform/dos/dos_datetime.hpp"

namespace qz::platform {

struct HostEntry {
  static constexpr std::uint8_t kDir = 1;
  static constexpr std::uint8_t kLink = 2;       // a symbolic link to a file or folder inside
  static constexpr std::uint8_t kAlias = 4;      // the DOS name is an alias
  static constexpr std::uint8_t kDisplaced = 8;  // an alias although the host name is 8.3
  static constexpr std::uint8_t kPending = 16;   // a regular file whose facts are not read yet

  std::array<char, 11> fcb{};  // the DOS name (CP437) in 11-character form
  std::uint8_t attr = 0;
  std::uint8_t flags = 0;
  std::uint16_t nameLen = 0;  // the host name: nameLen bytes at nameAt in the listing's buffer
  std::uint32_t nameAt = 0;
  std::uint32_t size = 0;
  DosStamp stamp;
  dev_t dev = 0;  // identity of the file or folder (of the link's target)
  ino_t ino = 0;

  bool isDir() const { return flags & kDir; }
  bool viaLink() const { return flags & kLink; }
  bool pending() const { return flags & kPending; }
  std::string dosName() const;
};

struct FolderListing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  bool racy = false;               // read too soon after a change to be trusted again
  DosStamp stamp;                  // of the folder itself (its "." and ".." entries)
  std::string names;               // the host names of the entries
  std::vector<HostEntry> entries;  // in listing order (of their 11-character forms)
  std::uint32_t aliases = 0;       // entries with kAlias
  std::uint32_t displaced = 0;     // entries with kDisplaced
  std::uint32_t pending = 0;       // entries with kPending

  std::string_view hostName(const HostEntry& e) const {
    return std::string_view(names).substr(e.nameAt, e.nameLen);
  }
  const HostEntry* find(std::string_view dosName) const;
  const HostEntry* findFcb(const std::array<char, 11>& fcb) const;
  const HostEntry* findHostName(std::string_view hostName) const;
  std::size_t bytes() const;

  // Changes made by the layer itself. Each returns false when the change touches the names
  // of other entries (aliases are given out over the whole folder); the caller then drops
  // the listing and the next call reads the folder again.
  bool insert(std::string_view hostName, const struct stat& st, std::uint8_t attr, bool link);
  bool erase(const HostEntry* e);
  // New facts of an entry that stays.
  void refresh(HostEntry& e, const struct stat& st, std::uint8_t attr);
  // Reads the facts of the files still pending from the folder dirFd stands for. A file that
  // is gone or is no longer a regular file keeps the facts of an empty file of the folder's
  // date: it was one when the folder was read.
  void readPendingFacts(int dirFd, DosAttributeStore& attributes);
  // Gives the pending files those facts without asking the host (the folder is gone).
  void settlePendingFacts();
};

// Where symbolic links may lead: the drive's root folder, and the folder being read.
struct LinkBounds {
  int rootFd = -1;
};

// Reads the folder that dirFd stands for (self: its stat). Entries that are neither
// regular files nor folders, and symbolic links that are dangling, lead outside the drive's
// root or to the folder itself or a folder above it, are left out: DOS never sees them.
// Regular files known as such from the directory read are left pending (their facts are
// read when a search first needs them); folders and links are looked at at once.
// Returns null with err set when the folder cannot be read. A descriptor opened for reading
// and not read yet (readableAtStart) is read itself; any other is opened again for reading.
std::shared_ptr<FolderListing> readFolder(int dirFd, const struct stat& self,
                                          const LinkBounds& bounds, DosAttributeStore& attributes,
                                          int& err, bool readableAtStart = false);

// A folder changed so recently that a further change could share its time stamp: its
// listing is checked against the folder on its next use.
bool isRacy(const timespec& mtime);

// The cheap check of such a listing: one directory read, no stat. True when the folder
// holds exactly the regular files and folders the listing has, under the same host names
// and inodes. Any symbolic link or entry of unknown type counts as a difference (the
// listing keeps where links lead, not the links), and so does a failed read.
bool sameNamesAndInodes(int dirFd, const FolderListing& listing, bool readableAtStart = false);

// How long a checked listing may serve for the folders on the way to another one.
inline constexpr long long kTrustedListingNs = 500'000'000;
// The monotonic clock the cache keeps its check times on.
long long monotonicNs();

// True when a real (symlink-free) path lies in or below the real path of a folder.
bool isInsideFolder(std::string_view realPath, std::string_view realFolder);
// The path a descriptor stands for now (empty when unknown).
std::string realPathOfFd(int fd);

struct FolderKey {
  char drive = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FolderKey&) const = default;
};

struct FolderKeyHash {
  std::size_t operator()(const FolderKey& k) const {
    return std::hash<ino_t>()(k.ino) * 31 + std::hash<dev_t>()(k.dev) * 7 +
           static_cast<std::size_t>(k.drive);
  }
};

class ListingCache {
 public:
  explicit ListingCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

  // The cached listing (null when none), counted as used now.
  std::shared_ptr<FolderListing> find(const FolderKey& key, long long* checkedAtNs = nullptr);
  void put(const FolderKey& key, std::shared_ptr<FolderListing> listing, long long checkedAtNs);
  void setChecked(const FolderKey& key, long long checkedAtNs);
  // The cached listing for a change in place: a search that still reads it keeps the old
  // one, the cache gets a copy. Null when none is cached.
  FolderListing* writable(const FolderKey& key);
  // A listing changed in place: its size is counted again.
  void resized(const FolderKey& key);
  void drop(const FolderKey& key);
  void clear();
  std::size_t bytes() const { return bytes_; }

 private:
  struct Node {
    std::shared_ptr<FolderListing> listing;
    long long checkedAtNs = 0;
    std::size_t bytes = 0;
    std::list<FolderKey>::iterator use;
  };
  void trim();

  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::unordered_map<FolderKey, Node, FolderKeyHash> nodes_;
  std::list<FolderKey> uses_;  // most recent first
};

}  // namespace qz::platform
