// Sector writes to hard-disk images (INT 13h function 03h) and the disk geometry
// (functions 08h and 48h): a write changes exactly its sectors, and a write that cannot be
// done leaves the image byte for byte as it was.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/bios.hpp"
#include "platform/machine_config.hpp"
#include "scripted_host.hpp"

#include "support/host_file.hpp"

namespace qz::platform {
namespace {

using testing::ScriptedHost;
namespace fs = std::filesystem;

// Sectors per cylinder: 16 heads of 63 sectors each, which is 1008. The geometry test expects
// these same head and sector counts.
constexpr std::uint32_t kCylinder = 16 * 63;

// Each byte depends on both its offset and its sector number. A write that lands one sector off,
// or shifted within a sector, therefore changes bytes the comparison checks. For example, byte 0
// is 0 and byte 512 is (3584 + 1) & 0xFF = 1.
std::string patternImage(std::uint32_t sectors) {
  std::string img(sectors * 512, '\0');
  for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<char>((i * 7 + i / 512) & 0xFF);
  return img;
}

// For successful cases, lba is (cylinder * 16 + head) * 63 + sector - 1. For example, head 1,
// sector 5 on cylinder 0 gives 63 + 4 = 67.
struct WriteCase {
  const char* name;
  std::uint8_t drive, head;
  std::uint16_t cylinder;
  std::uint8_t sector, count;
  bool ok;
  std::uint32_t lba;  // first sector written when ok
};

// The image holds 1011 sectors: all of cylinder 0 plus sectors 1 to 3 of cylinder 1, head 0. C1 H0
// S3 is therefore the last sector (LBA 1010), S4 lies beyond the end, and two sectors from S3 run
// past it.
TEST(BiosDiskWrite, WritesExactlyTheAddressedSectorsOrNothing) {
  const std::uint32_t sectors = kCylinder + 3;
  const WriteCase cases[] = {
      {"first sector", 0x80, 0, 0, 1, 1, true, 0},
      {"two sectors on head 1", 0x80, 1, 0, 5, 2, true, 63 + 4},
      {"last sector of the image", 0x80, 0, 1, 3, 1, true, kCylinder + 2},
      {"beyond the image", 0x80, 0, 1, 4, 1, false, 0},
      {"runs past the end", 0x80, 0, 1, 3, 2, false, 0},
      {"sector 0", 0x80, 0, 0, 0, 1, false, 0},
      {"no such head", 0x80, 16, 0, 1, 1, false, 0},
      {"nothing to write", 0x80, 0, 0, 1, 0, false, 0},
      {"second disk has no image", 0x81, 0, 0, 1, 1, false, 0},
      {"floppy", 0x00, 0, 0, 1, 1, false, 0},
  };
  // Every case gets a fresh host and a fresh image, so a write made by one case cannot show up in
  // the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    const std::string before = patternImage(sectors);
    host.config.hd0 = host.writeHostFile("hd0.img", before);
    Bios bios(host.config);
    // 1024 bytes covers the largest count used, two sectors.
    std::array<std::uint8_t, 1024> data{};
    data.fill(0xE5);
    EXPECT_EQ(bios.diskWrite(c.drive, c.head, c.cylinder, c.sector, c.count, data.data()), c.ok);

    std::string expected = before;
    // Only the addressed range becomes 0xE5; a failing case expects the image unchanged.
    if (c.ok) expected.replace(c.lba * 512, c.count * 512u, c.count * 512u, '\xE5');
    EXPECT_EQ(test::hostFileText(*host.config.hd0), expected);
    if (c.ok) {
      // Reading back through diskRead checks that reads and writes map cylinder, head and sector
      // to the same place in the file.
      std::string back(c.count * 512u, '\0');
      ASSERT_TRUE(bios.diskRead(c.drive, c.head, c.cylinder, c.sector, c.count,
                                reinterpret_cast<std::uint8_t*>(back.data())));
      EXPECT_EQ(back, std::string(c.count * 512u, '\xE5'));
    }
    // No temporary copy is left beside the image.
    std::size_t files = 0;
    // The counted names include anything with "hd0" in it. A leftover copy named like the
    // ".hd0.img.qzwrite" used below would therefore push the count past one.
    for (const auto& entry : fs::directory_iterator(host.config.hd0->parent_path())) {
      files += entry.path().filename().string().find("hd0") != std::string::npos;
    }
    EXPECT_EQ(files, 1u);
  }
}

TEST(BiosDiskWrite, FailureAtAnyStepLeavesTheImageAsItWas) {
  // A write-protected image (no owner write permission) and a copy that cannot be made
  // (its place is taken by a folder) both fail without touching the disk.
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    ScriptedHost host;
    // The write to C0 H0 S1 is in range, so the only reason it can fail is the file-system
    // condition set up for the variant.
    const std::string before = patternImage(70);
    host.config.hd0 = host.writeHostFile("hd0.img", before);
    if (variant == 0) {
      fs::permissions(*host.config.hd0, fs::perms::owner_write, fs::perm_options::remove);
    } else {
      fs::create_directory(host.config.hd0->parent_path() / ".hd0.img.qzwrite");
    }
    Bios bios(host.config);
    std::array<std::uint8_t, 512> data{};
    EXPECT_FALSE(bios.diskWrite(0x80, 0, 0, 1, 1, data.data()));
    EXPECT_EQ(test::hostFileText(*host.config.hd0), before);
  }
}

// The path stays a symbolic link, and the bytes end up in the file it points to rather than in a
// regular file at the link's path.
TEST(BiosDiskWrite, WritesThroughALinkToTheImage) {
  ScriptedHost host;
  const fs::path real = host.writeHostFile("real.img", patternImage(2));
  const fs::path link = host.root() / "hd0.img";
  fs::create_symlink(real, link);
  host.config.hd0 = link;
  Bios bios(host.config);
  std::array<std::uint8_t, 512> data{};
  data.fill(0x33);
  ASSERT_TRUE(bios.diskWrite(0x80, 0, 0, 2, 1, data.data()));
  EXPECT_TRUE(fs::is_symlink(link));
  // The image is two sectors long, so everything after the first 512 bytes is exactly sector 2.
  EXPECT_EQ(test::hostFileText(real).substr(512), std::string(512, '\x33'));
}

// Cylinders are rounded up: 1 or 1008 sectors give one cylinder, and 1009 gives two. totalSectors
// stays the exact size of the image.
TEST(BiosDiskParameters, GeometryFollowsTheImage) {
  struct Case {
    std::uint32_t sectors;
    std::uint16_t cylinders;
  } cases[] = {{1, 1}, {kCylinder, 1}, {kCylinder + 1, 2}, {3 * kCylinder, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sectors);
    ScriptedHost host;
    host.config.hd0 = host.writeHostFile("hd0.img", std::string(c.sectors * 512, '\0'));
    Bios bios(host.config);
    Bios::DiskGeometry g;
    ASSERT_TRUE(bios.diskParameters(0x80, g));
    EXPECT_EQ(g.cylinders, c.cylinders);
    EXPECT_EQ(g.heads, 16);
    EXPECT_EQ(g.sectorsPerTrack, 63);
    EXPECT_EQ(g.totalSectors, c.sectors);
    // No hd1 is configured, so the second disk reports no parameters.
    EXPECT_FALSE(bios.diskParameters(0x81, g));
  }
}

}  // namespace
}  // namespace qz::platform
