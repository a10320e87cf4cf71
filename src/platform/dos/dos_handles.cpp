/*
 * Keeps open files in fixed slots, where a slot's index plus kFirstHandle is its DOS handle; add
 * fills the lowest free slot, find and take map a handle back, and the destructor closes whatever
 * is still open.
 */
#include "platform/dos/dos_handles.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace qz::platform {

DosHandleTable::~DosHandleTable() {
  for (auto& slot : slots_) {
    if (!slot) continue;
    ::close(slot->fd);
    // An unfinished private copy of a running program is not left behind.
    if (!slot->busyCopy.empty()) ::unlinkat(slot->folderFd.get(), slot->busyCopy.c_str(), 0);
  }
}

std::optional<std::uint16_t> DosHandleTable::add(DosOpenFile file) {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      slots_[i] = std::move(file);
      // With slots 0 and 1 taken, the new file lands in slot 2 and gets handle 7.
      return static_cast<std::uint16_t>(kFirstHandle + i);
    }
  }
  return std::nullopt;
}

bool DosHandleTable::hasRoom() const {
  for (const auto& slot : slots_) {
    if (!slot) return true;
  }
  return false;
}

DosOpenFile* DosHandleTable::find(std::uint16_t handle) {
  // Handles outside 5 to 24 find nothing, so the index below stays inside the array.
  if (handle < kFirstHandle || handle >= kFirstHandle + kMaxOpen) return nullptr;
  auto& slot = slots_[handle - kFirstHandle];
  return slot ? &*slot : nullptr;
}

std::optional<DosOpenFile> DosHandleTable::take(std::uint16_t handle) {
  DosOpenFile* f = find(handle);
  if (!f) return std::nullopt;
  // Moved out before the reset, since f points into that slot.
  std::optional<DosOpenFile> out = std::move(*f);
  slots_[handle - kFirstHandle].reset();
  return out;
}

}  // namespace qz::platform
