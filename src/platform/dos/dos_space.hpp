#pragma once
// Free space as INT 21h function 36h reports it, and the bytes stored on a drive.

#include <cstdint>
#include <string>

namespace qz::platform {

// The most the call can express: 65,535 clusters of 64 sectors of 512 bytes.
inline constexpr std::int64_t kMaxDosFreeBytes = 65535LL * 64 * 512;

// Free bytes of a host file system in whole clusters: the smallest cluster (512 bytes
// times a power of two up to 64) whose count fits in 16 bits, the count capped at 65,535.
std::int64_t dosFreeBytesOfHost(std::uint64_t availableBytes);
// Free bytes of a drive with a size of its own: size minus what is stored, capped.
std::int64_t dosFreeBytesOfSizedDrive(std::uint64_t size, std::uint64_t stored);
// Sum of the sizes of the regular files in and below a folder (links are not followed).
std::uint64_t storedBytesUnder(const std::string& hostFolder);

}  // namespace qz::platform
