/*
 * Reads and builds the raw bytes of the boot areas. It pulls partition entries and the volume
 * serial out of 512-byte sectors, and turns entries, runs of differing bytes and disk identities
 * into report text. It also packs a RescueRecord into the fixed 1,060-byte rescue layout and reads
 * it back. All multi-byte values are little-endian. encodeRescue seals the record with crc32 over
 * bytes 0 to 1055, and decodeRescue checks that CRC before taking any field, so the two functions
 * must keep the same offsets.
 */
#include "tools/morvelan/boot_area.hpp"

#include <cstdio>
#include <cstring>

#include "tools/common/report_text.hpp"

namespace qz::tools::morvelan {

namespace {

// The top byte is widened to unsigned before the shift, so that a byte of 80h or more moved into
// bit 31 does not pass through a signed int.
std::uint32_t dword(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void putWord(std::string& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>(v >> 8);
}

void putDword(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

const std::uint8_t* bytesOf(std::string_view s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

const char* typeName(std::uint8_t type) {
  switch (type) {
    case 0x01:
      return "FAT12";
    case 0x04:
      return "FAT16, under 32 MB";
    case 0x05:
      return "extended";
    case 0x06:
      return "FAT16";
    case 0x07:
      return "HPFS or NTFS";
    case 0x0B:
    case 0x0C:
      return "FAT32";
    case 0x0E:
      return "FAT16, LBA";
    case 0x0F:
      return "extended, LBA";
    case 0x82:
      return "Linux swap";
    case 0x83:
      return "Linux";
    default:
      return "other";
  }
}

// Offsets where the parts of a sector begin, with their names.
struct Part {
  std::size_t first;
  const char* name;
};
// Each part runs up to the byte before the next part's start, and the last part runs to 1FFh;
// describeRange relies on exactly four entries in ascending order.
constexpr Part kMbrParts[] = {{0x000, "boot code"},
                              {0x1B8, "disk signature"},
                              {0x1BE, "partition table"},
                              {0x1FE, "boot signature"}};
constexpr Part kBootParts[] = {
    {0x000, "jump"}, {0x003, "parameter block"}, {0x03E, "boot code"}, {0x1FE, "boot signature"}};

}  // namespace

bool hasBootSignature(const Sector& s) {
  return s[kSignature] == 0x55 && s[kSignature + 1] == 0xAA;
}

// Each entry is 16 bytes, starting at 1BEh. Only byte 0 (indicator), byte 4 (type), bytes 8-11
// (first LBA) and bytes 12-15 (count) are taken.
std::array<PartitionEntry, 4> partitionTable(const Sector& mbr) {
  std::array<PartitionEntry, 4> table{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint8_t* e = mbr.data() + kPartitionTable + 16 * i;
    table[i].bootIndicator = e[0];
    table[i].type = e[4];
    table[i].firstSector = dword(e + 8);
    table[i].sectorCount = dword(e + 12);
  }
  return table;
}

std::string describeEntry(int number, const PartitionEntry& e) {
  std::string out = std::to_string(number) + ": ";
  // An entry counts as unused only when all four parsed fields are zero; a type 00h entry with any
  // other field set is described as "type 00h (other)".
  if (!e.used() && e.firstSector == 0 && e.sectorCount == 0 && e.bootIndicator == 0) {
    return out + "unused";
  }
  char type[8];
  std::snprintf(type, sizeof type, "%02Xh", e.type);
  out += e.active() ? "active, " : "";
  out += std::string("type ") + type + " (" + typeName(e.type) + "), ";
  if (e.sectorCount == 0)
    return out + "starting at sector " + groupedNumber(e.firstSector) + ", empty";
  // The end sector is summed in 64 bits, so that a first sector near 2^32 plus its count cannot
  // wrap. For example, first 63 and count 20,097 give sectors 63 to 20,159.
  return out + "sectors " + groupedNumber(e.firstSector) + " to " +
         groupedNumber(static_cast<std::uint64_t>(e.firstSector) + e.sectorCount - 1) + " (" +
         groupedNumber(e.sectorCount) + " sectors)";
}

// number and lba keep the last active entry seen; they only matter in the Found state.
ActivePartition findActivePartition(const Sector& mbr, std::uint64_t totalSectors) {
  ActivePartition a;
  int found = 0;
  const auto table = partitionTable(mbr);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!table[i].active()) continue;
    ++found;
    a.number = static_cast<int>(i) + 1;
    a.lba = table[i].firstSector;
  }
  if (found == 0) {
    a.state = ActivePartition::State::None;
  } else if (found > 1) {
    a.state = ActivePartition::State::Several;
  } else if (a.lba == 0 || a.lba >= totalSectors) {
    // Sector 0 is the master boot record itself; beyond the disk there is nothing to save.
    a.state = ActivePartition::State::Outside;
  } else {
    a.state = ActivePartition::State::Found;
  }
  return a;
}

std::optional<std::uint32_t> volumeSerial(const Sector& bootRecord) {
  // Without both the 55h AAh signature and the 29h marker at 26h, the four bytes at 27h are not
  // taken as a serial.
  if (!hasBootSignature(bootRecord) || bootRecord[0x26] != 0x29) return std::nullopt;
  return dword(bootRecord.data() + 0x27);
}

// A range grows while the differing bytes stay adjacent: bytes 3, 4, 5 and 9 give {3,5} and {9,9}.
// Equal sectors give an empty vector.
std::vector<ByteRange> differingRanges(const Sector& a, const Sector& b) {
  std::vector<ByteRange> out;
  for (std::size_t i = 0; i < kSectorBytes; ++i) {
    if (a[i] == b[i]) continue;
    if (!out.empty() && out.back().last + 1 == i) {
      out.back().last = i;
    } else {
      out.push_back({i, i});
    }
  }
  return out;
}

// Every part the range overlaps is named. For example, 01B0h-01C0h in a master boot record gives
// "(boot code, disk signature, partition table), 17 bytes".
std::string describeRange(const ByteRange& r, bool masterBootRecord) {
  const Part* parts = masterBootRecord ? kMbrParts : kBootParts;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04zXh-%04zXh", r.first, r.last);
  std::string out = buf;
  out += " (";
  bool firstName = true;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t begin = parts[i].first;
    const std::size_t end = i + 1 < 4 ? parts[i + 1].first - 1 : kSectorBytes - 1;
    if (r.last < begin || r.first > end) continue;
    if (!firstName) out += ", ";
    out += parts[i].name;
    firstName = false;
  }
  const std::size_t n = r.last - r.first + 1;
  return out + "), " + std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

std::string describeIdentity(const DiskIdentity& id) {
  char drive[8];
  std::snprintf(drive, sizeof drive, "%02Xh", id.drive);
  return std::string("hard disk ") + drive + ", " + groupedNumber(id.cylinders) + " cylinders, " +
         std::to_string(id.heads) + " heads, " + std::to_string(id.sectorsPerTrack) +
         " sectors a track (" + groupedNumber(id.totalSectors) + " sectors)";
}

// Starts from 1,060 zero bytes, so the boot record slot stays zero when none was saved. The CRC
// covers everything before it, so it is written last.
std::string encodeRescue(const RescueRecord& r) {
  std::string out(kRescueBytes, '\0');
  std::memcpy(out.data(), kRescueMagic, 8);
  putWord(out, 8, 1);
  out[10] = static_cast<char>(r.identity.drive);
  out[11] = static_cast<char>(r.hasBootRecord ? 1 : 0);
  putWord(out, 12, r.identity.cylinders);
  out[14] = static_cast<char>(r.identity.heads);
  out[15] = static_cast<char>(r.identity.sectorsPerTrack);
  putDword(out, 16, r.identity.totalSectors);
  putDword(out, 20, r.hasBootRecord ? r.bootLba : 0);
  putWord(out, 24, r.date);
  putWord(out, 26, r.time);
  putDword(out, 28, r.serial);
  std::memcpy(out.data() + 32, r.mbr.data(), kSectorBytes);
  if (r.hasBootRecord) std::memcpy(out.data() + 544, r.bootRecord.data(), kSectorBytes);
  putDword(out, 1056, crc32(std::string_view(out).substr(0, 1056)));
  return out;
}

// The checks run in this order: size and magic, version word, CRC. out is assigned before the
// signature test, so it is untouched for the first three problems and filled for NoSignature and
// None.
RescueProblem decodeRescue(std::string_view bytes, RescueRecord& out) {
  if (bytes.size() != kRescueBytes || bytes.substr(0, 8) != kRescueMagic) {
    return RescueProblem::NotRescueFile;
  }
  const std::uint8_t* p = bytesOf(bytes);
  if ((p[8] | (p[9] << 8)) != 1) return RescueProblem::OtherVersion;
  if (crc32(bytes.substr(0, 1056)) != dword(p + 1056)) return RescueProblem::Damaged;
  RescueRecord r;
  r.identity.drive = p[10];
  r.hasBootRecord = (p[11] & 1) != 0;
  r.identity.cylinders = static_cast<std::uint16_t>(p[12] | (p[13] << 8));
  r.identity.heads = p[14];
  r.identity.sectorsPerTrack = p[15];
  r.identity.totalSectors = dword(p + 16);
  r.bootLba = dword(p + 20);
  r.date = static_cast<std::uint16_t>(p[24] | (p[25] << 8));
  r.time = static_cast<std::uint16_t>(p[26] | (p[27] << 8));
  r.serial = dword(p + 28);
  std::memcpy(r.mbr.data(), p + 32, kSectorBytes);
  std::memcpy(r.bootRecord.data(), p + 544, kSectorBytes);
  out = r;
  if (!hasBootSignature(r.mbr) || (r.hasBootRecord && !hasBootSignature(r.bootRecord))) {
    return RescueProblem::NoSignature;
  }
  return RescueProblem::None;
}

std::string describeProblem(RescueProblem p) {
  switch (p) {
    case RescueProblem::None:
      return "in order";
    case RescueProblem::NotRescueFile:
      return "not a rescue file of this program";
    case RescueProblem::OtherVersion:
      return "written in a format this version does not know";
    case RescueProblem::Damaged:
      return "damaged (its checksum does not match)";
    case RescueProblem::NoSignature:
      return "holds a sector without the boot signature 55h AAh";
  }
  return "unusable";
}

// Bitwise reflected CRC-32: it starts from all ones, and 0u - (crc & 1u) is an all-ones mask that
// XORs in the polynomial only when the low bit was set. With the final inversion, empty input
// gives 0.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

}  // namespace qz::tools::morvelan
