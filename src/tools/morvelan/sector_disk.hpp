#pragma once
// A hard disk as MORVELAN uses it: its identity and whole sectors by number. BiosDisk
// reaches the machine's first hard disk through the BIOS disk services.

#include <cstdint>

#include "platform/bios.hpp"
#include "tools/morvelan/boot_area.hpp"

namespace qz::tools::morvelan {

class SectorDisk {
 public:
  virtual ~SectorDisk() = default;
  // False when there is no such disk.
  virtual bool identity(DiskIdentity& id) = 0;
  virtual bool read(std::uint32_t lba, Sector& out) = 0;
  virtual bool write(std::uint32_t lba, const Sector& data) = 0;
};

class BiosDisk : public SectorDisk {
 public:
  explicit BiosDisk(platform::Bios& bios, std::uint8_t drive = 0x80) : bios_(bios), drive_(drive) {}
  bool identity(DiskIdentity& id) override;
  // A failed transfer is tried again after a disk reset, three times in all, as floppy
  // and hard-disk errors are often passing ones.
  bool read(std::uint32_t lba, Sector& out) override;
  bool write(std::uint32_t lba, const Sector& data) override;

 private:
  bool address(std::uint32_t lba, std::uint8_t& head, std::uint16_t& cylinder,
               std::uint8_t& sector);
  platform::Bios& bios_;
  std::uint8_t drive_;
};

}  // namespace qz::tools::morvelan
