#pragma once
// The table of open files: DOS handles numbered from 5 (0-4 belong to the standard
// devices), at most 20 open at a time, each on a host descriptor.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos/dos_datetime.hpp"
#include "platform/dos/dos_fd.hpp"
#include "platform/dos/dos_listing.hpp"

namespace qz::platform {

struct DosOpenFile {
  int fd = -1;
  std::uint8_t access = 0;  // 0 read, 1 write, 2 read/write
  char drive = 0;
  std::string hostPath;  // for the bytes stored on sized drives
  UniqueFd folderFd;     // the folder that lists the file, as the open reached it
  FolderKey folderKey;   // its listing
  std::string hostName;  // the file's name in it
  bool followLink = false;
  bool written = false;
  std::optional<DosStamp> pendingStamp;  // set by setFTime, applied on close
  // The host refused write access because the file is a running program (the shell's own
  // program file, which DOS lets it repair). The file is then read through fd, and the first
  // change switches fd to a private copy that replaces the file when it is closed.
  bool busy = false;
  std::string busyCopy;       // name of that copy in the folder, once made
  std::uint8_t busyAttr = 0;  // the file's DOS attributes, carried over to the copy
};

class DosHandleTable {
 public:
  static constexpr std::uint16_t kFirstHandle = 5;
  static constexpr std::size_t kMaxOpen = 20;

  DosHandleTable() = default;
  ~DosHandleTable();
  DosHandleTable(const DosHandleTable&) = delete;
  DosHandleTable& operator=(const DosHandleTable&) = delete;

  // The new handle, or nothing when every slot is in use.
  std::optional<std::uint16_t> add(DosOpenFile file);
  DosOpenFile* find(std::uint16_t handle);
  bool hasRoom() const;
  // Removes the entry (the caller closes its descriptor).
  std::optional<DosOpenFile> take(std::uint16_t handle);

 private:
  std::array<std::optional<DosOpenFile>, kMaxOpen> slots_;
};

}  // namespace qz::platform
