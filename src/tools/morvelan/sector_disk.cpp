/*
 * Maps a logical sector number onto the BIOS cylinder, head and sector of drive_ and moves one
 * sector per call, resetting the disk after each failed try.
 */
#include "tools/morvelan/sector_disk.hpp"

#include <algorithm>

namespace qz::tools::morvelan {

namespace {
constexpr int kAttempts = 3;
}

bool BiosDisk::identity(DiskIdentity& id) {
  platform::Bios::DiskGeometry g;
  if (!bios_.diskParameters(drive_, g)) return false;
  id.drive = drive_;
  id.cylinders = g.cylinders;
  id.heads = g.heads;
  id.sectorsPerTrack = g.sectorsPerTrack;
  // A 64-bit geometry total is capped at FFFFFFFFh to fit the 32-bit field.
  id.totalSectors =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(g.totalSectors, 0xFFFFFFFFu));
  return true;
}

bool BiosDisk::address(std::uint32_t lba, std::uint8_t& head, std::uint16_t& cylinder,
                       std::uint8_t& sector) {
  platform::Bios::DiskGeometry g;
  // Geometry is asked for on every call, and zero heads or zero sectors per track are refused so
  // the divisions below cannot divide by zero.
  if (!bios_.diskParameters(drive_, g) || g.heads == 0 || g.sectorsPerTrack == 0) return false;
  const std::uint32_t perCylinder = static_cast<std::uint32_t>(g.heads) * g.sectorsPerTrack;
  // With 16 heads and 63 sectors per track, LBA 2000 gives cylinder 2000/1008 = 1, head
  // (2000/63)%16 = 15 and sector 2000%63+1 = 48, since sectors count from 1.
  const std::uint32_t c = lba / perCylinder;
  if (c > 1023) return false;  // beyond what the BIOS disk services can address
  cylinder = static_cast<std::uint16_t>(c);
  head = static_cast<std::uint8_t>((lba / g.sectorsPerTrack) % g.heads);
  sector = static_cast<std::uint8_t>(lba % g.sectorsPerTrack + 1);
  return true;
}

bool BiosDisk::read(std::uint32_t lba, Sector& out) {
  std::uint8_t head = 0, sector = 0;
  std::uint16_t cylinder = 0;
  if (!address(lba, head, cylinder, sector)) return false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (bios_.diskRead(drive_, head, cylinder, sector, 1, out.data())) return true;
    bios_.diskReset(drive_);
  }
  return false;
}

bool BiosDisk::write(std::uint32_t lba, const Sector& data) {
  std::uint8_t head = 0, sector = 0;
  std::uint16_t cylinder = 0;
  if (!address(lba, head, cylinder, sector)) return false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (bios_.diskWrite(drive_, head, cylinder, sector, 1, data.data())) return true;
    bios_.diskReset(drive_);
  }
  return false;
}

}  // namespace qz::tools::morvelan
