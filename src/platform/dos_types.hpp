#pragma once
// Values shared by the DOS services: error codes, attributes, packed date and time.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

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

// What a search record says about an entry besides its name.
struct DosEntryFacts {
  std::uint8_t attr = 0;
  std::uint32_t size = 0;
  std::uint16_t date = 0;  // DOS packed
  std::uint16_t time = 0;  // DOS packed
};

// Where the facts of found entries come from when they are first looked at.
class DosFactsSource {
 public:
  virtual ~DosFactsSource() = default;
  // The facts of the entry with this index in the search's listing.
  virtual DosEntryFacts factsOf(std::uint32_t index) = 0;
};

// One entry found by find first / find next. The name and the directory bit come with it;
// the other facts of a regular file are read from the host the first time any file of the
// same search is looked at (all of that folder's files at once), so that a walk which only
// needs names and folders reads no file's facts at all. The DOS services that found an
// entry must outlive its first look at the facts.
class DosFindEntry {
 public:
  std::string name;  // 8.3 name as DOS shows it (upper case, "." and ".." included)

  DosFindEntry() = default;
  explicit DosFindEntry(std::string entryName, DosEntryFacts facts = {})
      : name(std::move(entryName)), facts_(facts) {}

  std::uint8_t attr() const { return facts().attr; }
  std::uint32_t size() const { return facts().size; }
  std::uint16_t date() const { return facts().date; }
  std::uint16_t time() const { return facts().time; }
  // Only regular files have pending facts: they are neither folders nor the volume label.
  bool isDirectory() const { return !pending_ && (facts_.attr & 0x10) != 0; }
  bool isVolumeLabel() const { return !pending_ && (facts_.attr & 0x08) != 0; }

  // Set by the DOS services.
  void setKnown(std::string entryName, DosEntryFacts facts) {
    name = std::move(entryName);
    facts_ = facts;
    pending_.reset();
  }
  // A regular file whose facts come from source when first asked for.
  void setPending(std::string entryName, std::shared_ptr<DosFactsSource> source,
                  std::uint32_t index) {
    name = std::move(entryName);
    pending_ = std::move(source);
    index_ = index;
  }

 private:
  const DosEntryFacts& facts() const {
    if (pending_) {
      facts_ = pending_->factsOf(index_);
      pending_.reset();
    }
    return facts_;
  }

  mutable DosEntryFacts facts_;
  mutable std::shared_ptr<DosFactsSource> pending_;
  std::uint32_t index_ = 0;
};

}  // namespace qz::platform
