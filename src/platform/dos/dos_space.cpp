/*
 * Converts host free space into what INT 21h function 36h can express, and totals the bytes stored
 * below a host folder.
 */
#include "platform/dos/dos_space.hpp"

#include <algorithm>
#include <filesystem>

namespace qz::platform {

std::int64_t dosFreeBytesOfHost(std::uint64_t availableBytes) {
  std::uint64_t cluster = 512;
  while (cluster < 64 * 512 && availableBytes / cluster > 65535) cluster *= 2;
  const std::uint64_t clusters = std::min<std::uint64_t>(availableBytes / cluster, 65535);
  return static_cast<std::int64_t>(clusters * cluster);
}

std::int64_t dosFreeBytesOfSizedDrive(std::uint64_t size, std::uint64_t stored) {
  const std::uint64_t free = size > stored ? size - stored : 0;
  return static_cast<std::int64_t>(std::min<std::uint64_t>(free, kMaxDosFreeBytes));
}

std::uint64_t storedBytesUnder(const std::string& hostFolder) {
  namespace fs = std::filesystem;
  std::uint64_t total = 0;
  std::error_code ec;
  // An iterator error ends the walk with the total so far; entries whose status or size cannot be
  // read are skipped.
  for (fs::recursive_directory_iterator
           it(hostFolder, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const auto status = it->symlink_status(sec);
    if (sec || !fs::is_regular_file(status)) continue;
    const auto size = it->file_size(sec);
    if (!sec) total += size;
  }
  return total;
}

}  // namespace qz::platform
