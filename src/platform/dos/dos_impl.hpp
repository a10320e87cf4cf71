#pragma once
// Inside of the DOS services: the drive table, the way from a DOS path to the host, and
// the bookkeeping shared by the service files of this folder.
//
// Every call resolves its path from a descriptor of the drive's root folder, one folder at
// a time (or in one step with openat2 RESOLVE_BENEATH where no link is on the way), and
// works on the folder it reached through that descriptor with *at calls only: a folder or
// link swapped on the host between a check and its use can never lead the call outside.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos/dos_attributes.hpp"
#include "platform/dos/dos_fd.hpp"
#include "platform/dos/dos_handles.hpp"
#include "platform/dos/dos_listing.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/machine_config.hpp"
#include "platform/runtime.hpp"

namespace qz::platform {

// Bytes of folder listings kept at most (the listing in use stays, whatever its size).
inline constexpr std::size_t kListingBudgetBytes = 1u << 20;

// One folder of the way last followed on a drive.
struct FollowedFolder {
  std::string name;  // its DOS name (empty for the root)
  FolderKey key;
  bool viaLink = false;
  long long checkedAtNs = 0;  // when its listing was last checked against the host
};

struct DosDrive {
  DosDrive(char driveLetter, const DriveConfig& c, std::string rootPath)
      : letter(driveLetter), config(c), root(std::move(rootPath)) {}

  char letter;
  DriveConfig config;
  std::string root;              // host folder: absolute, lexically normal, no trailing '/'
  std::vector<std::string> cwd;  // current directory (components)
  std::optional<std::uint64_t> storedBytes;  // drives with a size: bytes stored, when known
  // The folders of the path followed last, root first: the next path on the same way
  // takes their names from the cache without reading the folders again.
  std::vector<FollowedFolder> followed;
  // The root folder, open, and when it was last checked to be the folder at root.
  UniqueFd rootFd;
  dev_t rootDev = 0;
  ino_t rootIno = 0;
  long long rootCheckedAtNs = 0;
};

// Where a DOS path leads on the host. Every folder on the way exists; the last component
// may or may not.
struct DosTarget {
  DosDrive* drive = nullptr;
  DosPath path;
  std::string folderHost;  // host path of the folder (for the host edge and messages)
  UniqueFd folderFd;       // the folder, reached from the drive's root
  FolderKey key;
  std::shared_ptr<FolderListing> folder;  // its listing
  const HostEntry* entry = nullptr;       // the last component, when it exists

  bool isRoot() const { return path.components.empty(); }
  const std::string& name() const { return path.components.back(); }
  std::string_view hostName() const { return folder->hostName(*entry); }
  std::string entryHostPath() const { return folderHost + "/" + std::string(hostName()); }
  std::string dosPath() const { return formatDosPath(path.drive, path.components); }
};

// A host name that left a folder (erased or renamed away) while a DOS program used another
// name for it: the name given to the next file under the same DOS name there.
struct DepartedName {
  FolderKey folder;
  std::array<char, 11> fcb{};
  std::string hostName;
  mode_t mode = 0;
};

struct Dos::Impl {
  Impl(const MachineConfig& config, HostPort& hostPort, Runtime& rt);

  HostPort& host;
  Runtime& runtime;
  std::uint8_t major;
  std::uint8_t minor;
  std::vector<std::pair<std::string, std::string>> environment;
  DosAttributeStore attributes;
  ListingCache listings{kListingBudgetBytes};
  std::array<std::unique_ptr<DosDrive>, 26> drives;
  char current = 'C';
  DosHandleTable handles;
  std::deque<DepartedName> departed;
  bool haveOpenat2 = true;

  // Records the code as the pending I/O error and returns it.
  std::uint16_t fail(std::uint16_t code) {
    runtime.setIoError(code);
    return code;
  }

  DosDrive* drive(char letter);
  DosPath parse(std::string_view text, bool wildcards) const;
  std::string currentDirText(char letter) const;

  // Follows a parsed path to the host. Errors: 21 when the drive's folder is absent, 3 when a
  // folder on the way is missing. A call that only reads the listing asks for no folder
  // descriptor (the target's folderFd stays invalid): the folder's identity is then checked
  // with one stat, and the folder is only opened when its listing has to be read.
  std::uint16_t locate(const DosPath& path, DosTarget& out, bool withFd = true);
  // Parses and follows (errors of both, wildcards allowed in the last component if asked).
  std::uint16_t locate(std::string_view text, bool wildcards, DosTarget& out, bool withFd = true);

  // The listing of the folder fd stands for (st: its stat), from the cache while current.
  // A descriptor opened for reading and not read yet (readable) is read itself.
  std::shared_ptr<FolderListing> listingOf(DosDrive& d, int fd, const struct stat& st, int rootFd,
                                           long long now, int& err, bool readable = false);

  // An O_PATH descriptor of the target's entry, never through a link that the listing did
  // not vouch for; st gets its facts. Invalid (err set) when the entry is gone or changed.
  UniqueFd entryPath(const DosTarget& t, struct stat& st, int& err);
  // The target's entry opened with the given flags (regular files only).
  UniqueFd openEntry(const DosTarget& t, int flags, struct stat& st, int& err);

  // A floppy whose folder has no owner-write bit acts as a write-protected diskette.
  bool writeProtected(const DosDrive& d) const;
  // The current directory of some drive lies in or below this host folder.
  bool holdsCurrentDirectory(const std::string& hostFolder);

  // The layer changed the entry hostName of a folder: its cached listing learns the new
  // facts in place (or is dropped when the change renames other entries).
  void noteChange(const FolderKey& key, int folderFd, std::string_view hostName);
  // The same for an entry of a target's folder (the target lets go of its listing).
  void noteChange(DosTarget& t, std::string hostName);
  void dropFolder(const FolderKey& key);
  void dropAllCaches();

  // The host name a new DOS name gets in a folder (a departed host name comes back), and
  // the mode bits it had.
  std::string hostNameForNew(const FolderKey& folder, std::string_view dosName,
                             std::optional<mode_t>* mode = nullptr);
  void noteDeparture(const DosTarget& t, const struct stat& st);

  // Bytes stored, for drives with a size: known figure or a fresh count.
  std::uint64_t storedBytes(DosDrive& d);
  // A file under hostPath grew (or shrank) by delta bytes.
  void addStoredBytes(const std::string& hostPath, std::int64_t delta);
  // Bytes that may still be added to a file under hostPath (no limit: nothing returned).
  std::optional<std::uint64_t> room(const std::string& hostPath);
  void forgetStoredBytes();

 private:
  std::uint16_t follow(DosDrive& d, const DosPath& path, bool checkAll, bool withFd,
                       DosTarget& out);
  // The drive's root folder (-1 when absent): checked against the host path at least every
  // half second, and on every call for floppy drives and on a check of the whole way.
  int rootOf(DosDrive& d, long long now, bool check);
};

}  // namespace qz::platform
