#pragma once
// The boot areas of a hard disk as MORVELAN sees them: the master boot record with its
// partition table, the boot record of the active partition, and the rescue file that keeps
// copies of both together with the identity of the disk they came from.
//
// Rescue file layout (1,060 bytes, little-endian words):
//   0    8  "MORVRESC"
//   8    2  format version (1)
//   10   1  BIOS drive number (80h)
//   11   1  flags: bit 0 set when a boot record was saved
//   12   2  cylinders        (12 to 19: the disk's identity as the BIOS reports it)
//   14   1  heads
//   15   1  sectors a track
//   16   4  total sectors
//   20   4  sector number (LBA) of the boot record
//   24   2  DOS date of the backup
//   26   2  DOS time of the backup
//   28   4  volume serial number in the boot record (0 when it has none)
//   32 512  master boot record
//  544 512  boot record (zeros when none was saved)
// 1056   4  CRC-32 of bytes 0 to 1055

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::tools::morvelan {

inline constexpr std::size_t kSectorBytes = 512;
using Sector = std::array<std::uint8_t, kSectorBytes>;

inline constexpr std::size_t kPartitionTable = 0x1BE;  // four entries of 16 bytes
inline constexpr std::size_t kSignature = 0x1FE;       // 55h AAh

bool hasBootSignature(const Sector& s);

struct PartitionEntry {
  std::uint8_t bootIndicator = 0;  // 80h active, 00h not
  std::uint8_t type = 0;           // 00h unused
  std::uint32_t firstSector = 0;   // LBA
  std::uint32_t sectorCount = 0;
  bool active() const { return bootIndicator == 0x80; }
  bool used() const { return type != 0; }
  bool operator==(const PartitionEntry&) const = default;
};

std::array<PartitionEntry, 4> partitionTable(const Sector& mbr);
// "1: active, type 06h (FAT16), sectors 63 to 20,159 (20,097 sectors)"; "2: unused".
std::string describeEntry(int number, const PartitionEntry& e);

// Where the active partition's boot record lies, from a master boot record.
struct ActivePartition {
  enum class State { Found, None, Several, Outside } state = State::None;
  int number = 0;         // 1 to 4 when found
  std::uint32_t lba = 0;  // its first sector
};
ActivePartition findActivePartition(const Sector& mbr, std::uint64_t totalSectors);

// The volume serial number of a boot record with an extended parameter block (29h at
// offset 26h); nothing when it has none or no boot signature.
std::optional<std::uint32_t> volumeSerial(const Sector& bootRecord);

// A run of differing bytes, both ends included.
struct ByteRange {
  std::size_t first = 0, last = 0;
  bool operator==(const ByteRange&) const = default;
};
std::vector<ByteRange> differingRanges(const Sector& a, const Sector& b);
// "0000h-01B7h (boot code)" with the part of the sector a range lies in.
std::string describeRange(const ByteRange& r, bool masterBootRecord);

struct DiskIdentity {
  std::uint8_t drive = 0x80;
  std::uint16_t cylinders = 0;
  std::uint8_t heads = 0;
  std::uint8_t sectorsPerTrack = 0;
  std::uint32_t totalSectors = 0;
  bool operator==(const DiskIdentity&) const = default;
};
std::string describeIdentity(const DiskIdentity& id);

struct RescueRecord {
  DiskIdentity identity;
  bool hasBootRecord = false;
  std::uint32_t bootLba = 0;
  std::uint16_t date = 0, time = 0;
  std::uint32_t serial = 0;
  Sector mbr{};
  Sector bootRecord{};
};

inline constexpr std::size_t kRescueBytes = 1060;
inline constexpr const char* kRescueMagic = "MORVRESC";

std::string encodeRescue(const RescueRecord& r);

enum class RescueProblem {
  None,
  NotRescueFile,  // wrong size or no magic: some other file
  OtherVersion,   // a format this program does not know
  Damaged,        // the checksum does not match
  NoSignature,    // a saved sector lacks 55h AAh
};
// Reads a rescue file's bytes. The record is filled whenever the layout could be read
// (also for NoSignature, so that it can still be shown).
RescueProblem decodeRescue(std::string_view bytes, RescueRecord& out);
std::string describeProblem(RescueProblem p);

std::uint32_t crc32(std::string_view bytes);

}  // namespace qz::tools::morvelan
