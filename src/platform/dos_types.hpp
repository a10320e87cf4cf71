#pragma once
// Values shared by the DOS services: error codes, attributes, packed date and time.

#include <cstdint>
#include <string>

namespace qz::platform {

namespace dos_error {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kNotEnoughMemory = 8;
inline constexpr std::uint16_t kBadFormat = 11;
inline constexpr std::uint16_t kInvalidAccess = 12;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kCurrentDirectory = 16;
inline constexpr std::uint16_t kNotSameDevice = 17;
inline constexpr std::uint16_t kNoMoreFiles = 18;
inline constexpr std::uint16_t kWriteProtected = 19;
inline constexpr std::uint16_t kNotReady = 21;
inline constexpr std::uint16_t kWriteFault = 29;
inline constexpr std::uint16_t kReadFault = 30;
inline constexpr std::uint16_t kSharingViolation = 32;
inline constexpr std::uint16_t kDiskFull = 39;  // reported by writes that store fewer bytes
inline constexpr std::uint16_t kFileExists = 80;
}  // namespace dos_error

namespace dos_attr {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolume = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
inline constexpr std::uint8_t kAnyFile = 0x3F;
}  // namespace dos_attr

// Open modes: access in bits 0-2 (0 read, 1 write, 2 read/write), sharing in bits 4-6.
namespace dos_mode {
inline constexpr std::uint8_t kRead = 0x00;
inline constexpr std::uint8_t kWrite = 0x01;
inline constexpr std::uint8_t kReadWrite = 0x02;
inline constexpr std::uint8_t kDenyNone = 0x40;
}  // namespace dos_mode

// One entry found by find first / find next.
struct DosFindEntry {
  std::string name;  // 8.3 name as DOS shows it (upper case, "." and ".." included)
  std::uint8_t attr = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0;  // DOS packed
  std::uint16_t time = 0;  // DOS packed
};

}  // namespace qz::platform
