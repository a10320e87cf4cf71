#include "platform/bios.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "platform/machine_config.hpp"

namespace qz::platform {

namespace {

std::optional<std::filesystem::path> existingFile(const std::optional<std::filesystem::path>& p) {
  std::error_code ec;
  if (p && std::filesystem::is_regular_file(*p, ec)) return p;
  return std::nullopt;
}

// Byte range in an image of count sectors from a cylinder, head and sector; false for an
// address the disk cannot have.
bool sectorRange(std::uint8_t head, std::uint16_t cylinder, std::uint8_t sector, std::uint8_t count,
                 std::uint64_t& first, std::uint64_t& bytes) {
  if (count == 0 || sector < 1 || sector > Bios::kSectorsPerTrack || head >= Bios::kHeads ||
      cylinder > 1023) {
    return false;
  }
  const std::uint64_t lba =
      (static_cast<std::uint64_t>(cylinder) * Bios::kHeads + head) * Bios::kSectorsPerTrack +
      (sector - 1u);
  first = lba * Bios::kSectorBytes;
  bytes = static_cast<std::uint64_t>(count) * Bios::kSectorBytes;
  return true;
}

}  // namespace

Bios::Bios(const MachineConfig& config)
    : baseMemoryKb_(config.baseMemoryKb),
      modelByte_(config.modelByte),
      lowMemory_(kLowMemoryBytes, 0),
      windowsEnhanced_(config.windowsEnhanced),
      share_(config.share) {
  // CMOS: status register D reports valid RAM; 12h holds the hard-disk types (first disk in
  // the high nibble); 15h/16h the base memory in KiB.
  cmos_[0x0D] = 0x80;
  cmos_[0x12] = config.cmosDiskTypes;
  cmos_[0x15] = static_cast<std::uint8_t>(baseMemoryKb_ & 0xFF);
  cmos_[0x16] = static_cast<std::uint8_t>(baseMemoryKb_ >> 8);

  // Low memory: the image's first 192 KiB; what it lacks stays zero.
  if (auto file = existingFile(config.lowMemory)) {
    std::ifstream in(*file, std::ios::binary);
    in.read(reinterpret_cast<char*>(lowMemory_.data()),
            static_cast<std::streamsize>(lowMemory_.size()));
  }

  disks_[0] = existingFile(config.hd0);
  disks_[1] = existingFile(config.hd1);
}

std::uint8_t Bios::lowMemory(std::uint32_t linear) const {
  return linear < lowMemory_.size() ? lowMemory_[linear] : 0;
}

void Bios::setLowMemory(std::uint32_t linear, std::uint8_t v) {
  if (linear < lowMemory_.size()) lowMemory_[linear] = v;
}

void Bios::outPort(std::uint16_t port, std::uint8_t value) {
  // Bit 7 of the CMOS index is the NMI mask, not part of the register number.
  if (port == 0x70) {
    cmosIndex_ = value & 0x7F;
  } else if (port == 0x71) {
    // The clock and status registers stay as they are; the rest is plain RAM.
    if (cmosIndex_ >= 0x0E) cmos_[cmosIndex_] = value;
  }
}

std::uint8_t Bios::inPort(std::uint16_t port) {
  if (port == 0x71) return cmos_[cmosIndex_ & 0x7F];
  return 0xFF;  // nothing answers: the bus floats high
}

std::uint16_t Bios::inPortWord(std::uint16_t port) {
  return static_cast<std::uint16_t>(inPort(port) |
                                    (inPort(static_cast<std::uint16_t>(port + 1)) << 8));
}

bool Bios::diskReset(std::uint8_t drive) {
  if (drive < 0x80 || drive > 0x81) return false;
  return disks_[drive - 0x80].has_value();
}

bool Bios::diskRead(std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder,
                    std::uint8_t sector, std::uint8_t count, std::uint8_t* buffer) {
  if (drive < 0x80 || drive > 0x81 || !buffer) return false;
  const auto& image = disks_[drive - 0x80];
  if (!image) return false;
  std::uint64_t first = 0, bytes = 0;
  if (!sectorRange(head, cylinder, sector, count, first, bytes)) return false;

  std::error_code ec;
  std::uint64_t size = std::filesystem::file_size(*image, ec);
  if (ec || first + bytes > size) return false;

  std::ifstream in(*image, std::ios::binary);
  if (!in) return false;
  std::vector<std::uint8_t> data(bytes);
  in.seekg(static_cast<std::streamoff>(first));
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(bytes));
  if (static_cast<std::uint64_t>(in.gcount()) != bytes) return false;
  std::copy(data.begin(), data.end(), buffer);
  return true;
}

bool Bios::diskWrite(std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder,
                     std::uint8_t sector, std::uint8_t count, const std::uint8_t* buffer) {
  namespace fs = std::filesystem;
  if (drive < 0x80 || drive > 0x81 || !buffer) return false;
  const auto& image = disks_[drive - 0x80];
  if (!image) return false;
  std::uint64_t first = 0, bytes = 0;
  if (!sectorRange(head, cylinder, sector, count, first, bytes)) return false;

  std::error_code ec;
  // The file behind a link is the disk; the copy is made beside it so the rename stays
  // within one file system.
  const fs::path target = fs::canonical(*image, ec);
  if (ec) return false;
  const fs::file_status status = fs::status(target, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
  const std::uint64_t size = fs::file_size(target, ec);
  if (ec || first + bytes > size) return false;

  const fs::path temp = target.parent_path() / ("." + target.filename().string() + ".qzwrite");
  auto discard = [&] {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  };
  if (!fs::copy_file(target, temp, fs::copy_options::overwrite_existing, ec) || ec) {
    return discard();
  }
  {
    std::fstream out(temp, std::ios::binary | std::ios::in | std::ios::out);
    if (!out) return discard();
    out.seekp(static_cast<std::streamoff>(first));
    out.write(reinterpret_cast<const char*>(buffer), static_cast<std::streamsize>(bytes));
    out.flush();
    if (!out) return discard();
  }
  if (fs::file_size(temp, ec) != size || ec) return discard();
  fs::rename(temp, target, ec);
  if (ec) return discard();
  return true;
}

bool Bios::diskParameters(std::uint8_t drive, DiskGeometry& geometry) const {
  if (drive < 0x80 || drive > 0x81) return false;
  const auto& image = disks_[drive - 0x80];
  if (!image) return false;
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(*image, ec);
  if (ec) return false;
  const std::uint64_t perCylinder = static_cast<std::uint64_t>(kHeads) * kSectorsPerTrack;
  geometry.totalSectors = size / kSectorBytes;
  geometry.cylinders = static_cast<std::uint16_t>(
      std::min<std::uint64_t>(1024, (geometry.totalSectors + perCylinder - 1) / perCylinder));
  geometry.heads = static_cast<std::uint8_t>(kHeads);
  geometry.sectorsPerTrack = static_cast<std::uint8_t>(kSectorsPerTrack);
  return true;
}

}  // namespace qz::platform
