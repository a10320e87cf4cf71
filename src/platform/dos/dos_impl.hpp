#pragma once
// Inside of the DOS services: the drive table, the way from a DOS path to the host, and
// the bookkeeping shared by the service files of this folder.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos/dos_attributes.hpp"
#include "platform/dos/dos_handles.hpp"
#include "platform/dos/dos_listing.hpp"
#include "platform/dos/dos_path.hpp"
#include "platform/machine_config.hpp"
#include "platform/runtime.hpp"

namespace qz::platform {

// One folder of the way last followed on a drive.
struct FollowedFolder {
  std::string name;  // its DOS name (empty for the root)
  std::string hostFolder;
  std::shared_ptr<const FolderListing> listing;
  const HostEntry* via = nullptr;  // its entry in the previous folder's listing
  long long checkedAtNs = 0;       // when its listing was last checked against the host
};

struct DosDrive {
  DosDrive(char driveLetter, const DriveConfig& c, std::string rootPath,
           DosAttributeStore& attributes)
      : letter(driveLetter), config(c), root(std::move(rootPath)), folders(root, attributes) {}

  char letter;
  DriveConfig config;
  std::string root;              // host folder: absolute, lexically normal, no trailing '/'
  std::vector<std::string> cwd;  // current directory (components)
  FolderCache folders;
  std::optional<std::uint64_t> storedBytes;  // drives with a size: bytes stored, when known
  // The folders of the path followed last, root first: the next path on the same way
  // reuses them without looking them up again.
  std::vector<FollowedFolder> followed;
};

// Where a DOS path leads on the host. Every folder on the way exists; the last component
// may or may not.
struct DosTarget {
  DosDrive* drive = nullptr;
  DosPath path;
  std::string folderHost;                       // host folder that holds the last component
  std::shared_ptr<const FolderListing> folder;  // its listing
  const HostEntry* entry = nullptr;             // the last component, when it exists

  bool isRoot() const { return path.components.empty(); }
  const std::string& name() const { return path.components.back(); }
  std::string entryHostPath() const { return folderHost + "/" + entry->hostName; }
  std::string dosPath() const { return formatDosPath(path.drive, path.components); }
};

struct Dos::Impl {
  Impl(const MachineConfig& config, HostPort& hostPort, Runtime& rt);

  HostPort& host;
  Runtime& runtime;
  std::uint8_t major;
  std::uint8_t minor;
  std::vector<std::pair<std::string, std::string>> environment;
  DosAttributeStore attributes;
  std::array<std::unique_ptr<DosDrive>, 26> drives;
  char current = 'C';
  DosHandleTable handles;

  // Records the code as the pending I/O error and returns it.
  std::uint16_t fail(std::uint16_t code) {
    runtime.setIoError(code);
    return code;
  }

  DosDrive* drive(char letter);
  DosPath parse(std::string_view text, bool wildcards) const;
  std::string currentDirText(char letter) const;

  // Follows a parsed path to the host. Errors: 21 when the drive's folder is absent, 3 when a
  // folder on the way is missing.
  std::uint16_t locate(const DosPath& path, DosTarget& out);
  std::uint16_t follow(DosDrive& d, const DosPath& path, bool checkAll, DosTarget& out);
  // Parses and follows (errors of both, wildcards allowed in the last component if asked).
  std::uint16_t locate(std::string_view text, bool wildcards, DosTarget& out);

  // A floppy whose folder has no owner-write bit acts as a write-protected diskette.
  bool writeProtected(const DosDrive& d) const;
  // The current directory of some drive lies in or below this host folder.
  bool holdsCurrentDirectory(const std::string& hostFolder);

  // Forget cached listings after the layer changed the host.
  void dropFolder(const std::string& hostFolder);
  void dropTree(const std::string& hostFolder);
  void dropAllCaches();

  // Bytes stored, for drives with a size: known figure or a fresh count.
  std::uint64_t storedBytes(DosDrive& d);
  // A file under hostPath grew (or shrank) by delta bytes.
  void addStoredBytes(const std::string& hostPath, std::int64_t delta);
  // Bytes that may still be added to a file under hostPath (no limit: nothing returned).
  std::optional<std::uint64_t> room(const std::string& hostPath);
  void forgetStoredBytes();
};

}  // namespace qz::platform
