// BIOS facts: sector reads from disk images by cylinder, head and sector; CMOS; ports; the
// low-memory image; the multiplex checks.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/bios.hpp"
#include "platform/machine_config.hpp"
#include "scripted_host.hpp"

namespace qz::platform {
namespace {

using testing::ScriptedHost;

constexpr std::uint32_t kTrack = 63, kCylinder = 16 * 63;

// An image whose every sector begins with its own number (LBA, 4 bytes little-endian) and
// is otherwise filled with its low byte.
std::string numberedImage(std::uint32_t sectors) {
  std::string img(sectors * 512, '\0');
  for (std::uint32_t lba = 0; lba < sectors; ++lba) {
    for (std::uint32_t i = 0; i < 512; ++i) img[lba * 512 + i] = static_cast<char>(lba & 0xFF);
    for (int b = 0; b < 4; ++b) img[lba * 512 + b] = static_cast<char>((lba >> (8 * b)) & 0xFF);
  }
  return img;
}

std::uint32_t lbaIn(const std::uint8_t* sector) {
  return sector[0] | (sector[1] << 8) | (sector[2] << 16) |
         (static_cast<std::uint32_t>(sector[3]) << 24);
}

struct ChsCase {
  std::uint8_t head;
  std::uint16_t cylinder;
  std::uint8_t sector;
  std::uint8_t count;
  bool ok;
  std::uint32_t lba;  // of the first sector read
};

TEST(Bios, ReadsSectorsByCylinderHeadAndSector) {
  ScriptedHost host;
  const std::uint32_t sectors = kCylinder + 5;  // cylinder 0 whole, cylinder 1 head 0 sectors 1..5
  host.config.hd0 = host.writeHostFile("hd0.img", numberedImage(sectors));
  Bios bios(host.config);

  const ChsCase cases[] = {
      {0, 0, 1, 1, true, 0},
      {0, 0, 2, 1, true, 1},
      {0, 0, 63, 1, true, 62},
      {1, 0, 1, 1, true, kTrack},
      {15, 0, 63, 1, true, kCylinder - 1},
      {0, 1, 1, 1, true, kCylinder},
      {0, 1, 5, 1, true, kCylinder + 4},
      {0, 1, 4, 2, true, kCylinder + 3},
      {0, 1, 6, 1, false, 0},   // beyond the image
      {0, 1, 5, 2, false, 0},   // runs past the image's end
      {1, 1, 1, 1, false, 0},   // beyond the image
      {0, 0, 0, 1, false, 0},   // sectors count from 1
      {0, 0, 64, 1, false, 0},  // no such sector on a track
      {16, 0, 1, 1, false, 0},  // no such head
      {0, 0, 1, 0, false, 0},   // nothing to read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("C" + std::to_string(c.cylinder) + " H" + std::to_string(c.head) + " S" +
                 std::to_string(c.sector) + " n" + std::to_string(c.count));
    std::array<std::uint8_t, 1024> buf;
    buf.fill(0xAA);
    EXPECT_EQ(bios.diskRead(0x80, c.head, c.cylinder, c.sector, c.count, buf.data()), c.ok);
    if (c.ok) {
      EXPECT_EQ(lbaIn(buf.data()), c.lba);
      EXPECT_EQ(buf[511], c.lba & 0xFF);
      if (c.count == 2) {
        EXPECT_EQ(lbaIn(buf.data() + 512), c.lba + 1);
      } else {
        EXPECT_EQ(buf[512], 0xAA);  // nothing past the one sector
      }
    } else {
      EXPECT_EQ(buf[0], 0xAA);  // a failed read leaves the buffer alone
      EXPECT_EQ(buf[1023], 0xAA);
    }
  }
}

TEST(Bios, DisksWithoutImagesDoNotAnswer) {
  ScriptedHost host;
  host.config.hd0 = host.writeHostFile("hd0.img", numberedImage(1));
  host.config.hd1 = host.root() / "missing.img";
  Bios bios(host.config);
  std::array<std::uint8_t, 512> buf{};
  EXPECT_TRUE(bios.diskRead(0x80, 0, 0, 1, 1, buf.data()));
  EXPECT_FALSE(bios.diskRead(0x81, 0, 0, 1, 1, buf.data()));
  EXPECT_FALSE(bios.diskRead(0x82, 0, 0, 1, 1, buf.data()));
  EXPECT_FALSE(bios.diskRead(0x00, 0, 0, 1, 1, buf.data()));
  EXPECT_TRUE(bios.diskReset(0x80));
  EXPECT_FALSE(bios.diskReset(0x81));
}

TEST(Bios, SecondDiskReadsFromItsOwnImage) {
  ScriptedHost host;
  std::string img = numberedImage(2);
  img[512 + 4] = 'X';
  host.config.hd1 = host.writeHostFile("hd1.img", img);
  Bios bios(host.config);
  std::array<std::uint8_t, 512> buf{};
  EXPECT_FALSE(bios.diskRead(0x80, 0, 0, 1, 1, buf.data()));
  EXPECT_TRUE(bios.diskRead(0x81, 0, 0, 2, 1, buf.data()));
  EXPECT_EQ(buf[4], 'X');
}

TEST(Bios, CmosRegisterTwelveHoldsTheDiskTypes) {
  ScriptedHost host;
  host.config.cmosDiskTypes = 0xF0;
  host.config.baseMemoryKb = 512;
  Bios bios(host.config);
  bios.outPort(0x70, 0x12);
  EXPECT_EQ(bios.inPort(0x71), 0xF0);
  bios.outPort(0x70, 0x80 | 0x12);  // with the NMI mask bit
  EXPECT_EQ(bios.inPort(0x71), 0xF0);
  bios.outPort(0x70, 0x15);
  EXPECT_EQ(bios.inPort(0x71), 0x00);
  bios.outPort(0x70, 0x16);
  EXPECT_EQ(bios.inPort(0x71), 0x02);
  // CMOS RAM keeps what is written to it.
  bios.outPort(0x70, 0x30);
  bios.outPort(0x71, 0x5A);
  bios.outPort(0x70, 0x30);
  EXPECT_EQ(bios.inPort(0x71), 0x5A);
}

TEST(Bios, DiskControllerPortsFloat) {
  ScriptedHost host;
  host.config.hd0 = host.writeHostFile("hd0.img", numberedImage(1));
  Bios bios(host.config);
  bios.outPort(0x1F6, 0xA0);
  bios.outPort(0x1F7, 0xEC);  // identify: nothing answers
  for (std::uint16_t port = 0x1F1; port <= 0x1F7; ++port)
    EXPECT_EQ(bios.inPort(port), 0xFF) << port;
  EXPECT_EQ(bios.inPortWord(0x1F0), 0xFFFF);
  EXPECT_EQ(bios.inPort(0x60), 0xFF);
}

TEST(Bios, FactsComeFromTheMachineDescription) {
  ScriptedHost host;
  host.config.baseMemoryKb = 639;
  host.config.modelByte = 0xFE;
  host.config.windowsEnhanced = true;
  host.config.share = false;
  Bios bios(host.config);
  EXPECT_EQ(bios.baseMemoryKb(), 639);
  EXPECT_EQ(bios.romModelByte(), 0xFE);
  EXPECT_NE(bios.windowsCheckAl(), 0);
  EXPECT_EQ(bios.shareCheckAl(), 0x00);

  MachineConfig plain;
  Bios defaults(plain);
  EXPECT_EQ(defaults.romModelByte(), 0xFC);
  EXPECT_EQ(defaults.windowsCheckAl(), 0);
  EXPECT_EQ(defaults.shareCheckAl(), 0xFF);
}

TEST(Bios, LowMemoryComesFromItsImageAndIsZeroElsewhere) {
  ScriptedHost host;
  std::string img(2000, '\x11');
  img[0x400] = '\x3F';
  host.config.lowMemory = host.writeHostFile("low.bin", img);
  Bios bios(host.config);
  EXPECT_EQ(bios.lowMemory(0), 0x11);
  EXPECT_EQ(bios.lowMemory(0x400), 0x3F);
  EXPECT_EQ(bios.lowMemory(1999), 0x11);
  EXPECT_EQ(bios.lowMemory(2000), 0x00);  // past the image's end
  EXPECT_EQ(bios.lowMemory(Bios::kLowMemoryBytes), 0x00);
  bios.setLowMemory(2000, 0x22);
  EXPECT_EQ(bios.lowMemory(2000), 0x22);
  bios.setLowMemory(Bios::kLowMemoryBytes, 0x22);  // outside: ignored
  EXPECT_EQ(bios.lowMemory(Bios::kLowMemoryBytes), 0x00);

  // A longer image is cut to 192 KiB; without one everything reads zero.
  host.config.lowMemory =
      host.writeHostFile("big.bin", std::string(Bios::kLowMemoryBytes + 10, '\x7E'));
  Bios big(host.config);
  EXPECT_EQ(big.lowMemory(Bios::kLowMemoryBytes - 1), 0x7E);
  EXPECT_EQ(big.lowMemory(Bios::kLowMemoryBytes), 0x00);
  host.config.lowMemory = host.root() / "absent.bin";
  Bios none(host.config);
  EXPECT_EQ(none.lowMemory(0x400), 0x00);
}

}  // namespace
}  // namespace qz::platform
