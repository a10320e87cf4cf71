#pragma once
// BIOS facts and hardware of the virtual PC: memory size (INT 12h), ROM model byte, CMOS
// RAM, hard-disk sectors (INT 13h over image files), the first 192 KiB of real-mode memory,
// I/O ports, the multiplex checks for Windows and file sharing, the character generator.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace qz::platform {

struct MachineConfig;

class Bios {
 public:
  static constexpr std::size_t kLowMemoryBytes = 192 * 1024;

  explicit Bios(const MachineConfig& config);

  std::uint16_t baseMemoryKb() const { return baseMemoryKb_; }
  std::uint8_t romModelByte() const { return modelByte_; }  // F000:FFFE
  // One byte of the first 192 KiB of real-mode memory (0 beyond it).
  std::uint8_t lowMemory(std::uint32_t linear) const;
  void setLowMemory(std::uint32_t linear, std::uint8_t v);

  // Ports: CMOS index 70h / data 71h; the disk controller at 1F0h-1F7h is not fitted
  // (reads FFh, a floating bus), everything else reads FFh too.
  void outPort(std::uint16_t port, std::uint8_t value);
  std::uint8_t inPort(std::uint16_t port);
  std::uint16_t inPortWord(std::uint16_t port);

  // INT 13h function 00h and 02h. Drive 80h/81h are the hard-disk images, addressed with
  // 16 heads and 63 sectors a track; a read of a sector beyond an image or of a disk without
  // one fails (carry set: false) and leaves the buffer as it was. The buffer takes
  // count x 512 bytes.
  static constexpr int kHeads = 16;
  static constexpr int kSectorsPerTrack = 63;
  static constexpr std::size_t kSectorBytes = 512;
  bool diskReset(std::uint8_t drive);
  bool diskRead(std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder, std::uint8_t sector,
                std::uint8_t count, std::uint8_t* buffer);
  // INT 13h function 03h: writes count x 512 bytes from buffer, with the addressing and
  // limits of diskRead (an image never grows). The image file is replaced as a whole: a
  // copy carrying the new sectors is written beside it and renamed over it, so a write that
  // fails at any step leaves the image as it was. An image file without its owner's write
  // permission is a write-protected disk.
  bool diskWrite(std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder, std::uint8_t sector,
                 std::uint8_t count, const std::uint8_t* buffer);

  // INT 13h function 08h, with the sector count of the extended function 48h: the geometry
  // of a hard disk. The disk is as large as its image; a partial last cylinder counts.
  struct DiskGeometry {
    std::uint16_t cylinders = 0;
    std::uint8_t heads = 0;
    std::uint8_t sectorsPerTrack = 0;
    std::uint64_t totalSectors = 0;
  };
  bool diskParameters(std::uint8_t drive, DiskGeometry& geometry) const;

  // INT 2Fh AX=1600h: AL (0 when Windows enhanced mode is not running).
  std::uint8_t windowsCheckAl() const { return windowsEnhanced_ ? 0x03 : 0x00; }
  // INT 2Fh AX=1000h: AL (FFh when the file-sharing module is loaded).
  std::uint8_t shareCheckAl() const { return share_ ? 0xFF : 0x00; }

 private:
  std::uint16_t baseMemoryKb_;
  std::uint8_t modelByte_;
  std::array<std::uint8_t, 128> cmos_{};
  std::uint8_t cmosIndex_ = 0;
  std::vector<std::uint8_t> lowMemory_;
  std::array<std::optional<std::filesystem::path>, 2> disks_;  // image files, read on demand
  bool windowsEnhanced_;
  bool share_;
};

}  // namespace qz::platform
