/*
 * Tests the start-up probes on a TestMachine: the DOS version gate, the home directory taken from
 * COMSPEC, the active partition or the program path, the hard disk count, the CMOS type flags, the
 * last drive letter, the hundredths timer, and sector reads through the controller and the BIOS.
 * Disks are raw host files of two 512-byte sectors built by diskImage and named in tm.config as
 * hd0 and hd1. Each test fills tm.config first, then calls the probe functions inside tm.run and
 * reads the shell state st afterwards.
 */
#include "startup/probes.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/test_machine.hpp"

namespace qz::test {
namespace {

namespace fs = std::filesystem;

// The first sectors of a hard disk: the master boot record and the sector after it.
enum class Mbr { None, Active, NoActiveEntry, NoSignature };

// Two zeroed 512-byte sectors. Bytes 510 and 511 get the boot signature unless NoSignature is
// asked for. All four 16-byte entries of the partition table at 0x1BE get a nonzero byte 4.
// activeEntry only matters for Active, and entry 2 puts 80h at 0x1DE.
std::vector<std::uint8_t> diskImage(Mbr mbr, std::size_t activeEntry = 0) {
  std::vector<std::uint8_t> image(2 * 512, 0);
  image[0] = 0xFA;
  if (mbr != Mbr::NoSignature) {
    image[510] = 0x55;
    image[511] = 0xAA;
  }
  // Every entry holds a partition; only an active one carries boot indicator 80h.
  for (std::size_t entry = 0; entry < 4; ++entry) image[0x1BE + entry * 16 + 4] = 0x06;
  if (mbr == Mbr::Active) image[0x1BE + activeEntry * 16] = 0x80;
  return image;
}

// Written under the machine's root folder. The returned host path is what tm.config.hd0 or hd1
// takes.
fs::path writeImage(TestMachine& tm, const std::string& name, const std::vector<std::uint8_t>& b) {
  fs::path p = tm.root() / name;
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return p;
}

// The expected dosVersion is major * 100 + minor, for example 6.22 gives 622 and 10.0 gives 1000.
struct ProbeCase {
  const char* name;
  std::uint8_t major, minor;
  std::optional<std::string> comspec;  // nullopt: unset
  Mbr hd0;
  Mbr hd1;
  bool windows;
  std::string programPath;
  // Expected
  std::uint16_t dosVersion;
  bool refused;
  std::string homeDir;
  std::uint8_t hardDiskCount;
  bool activePartition;
};

void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.name;
}

class ProbeTable : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTable, VersionHomeAndDisks) {
  const ProbeCase& c = GetParam();
  TestMachine tm;
  tm.config.dosMajor = c.major;
  tm.config.dosMinor = c.minor;
  tm.config.windowsEnhanced = c.windows;
  tm.config.environment = {{"PATH", "C:\\DOS"}};
  if (c.comspec) tm.config.environment.push_back({"COMSPEC", *c.comspec});
  // hd0's active entry is slot 2, so the probe must look past the first entry.
  if (c.hd0 != Mbr::None) tm.config.hd0 = writeImage(tm, "hd0.img", diskImage(c.hd0, 2));
  if (c.hd1 != Mbr::None) tm.config.hd1 = writeImage(tm, "hd1.img", diskImage(c.hd1));
  tm.addDrive('D');
  tm.config.programPath = c.programPath;
  // The same value as the BothTyped CMOS case, so neither disk is flagged as lacking a CMOS type.
  tm.config.cmosDiskTypes = 0x22;

  tm.pc();
  // 4000 bytes are the 80 x 25 character and attribute cells. The copy is taken before the run, so
  // the refusal can be shown to draw nothing.
  std::vector<std::uint8_t> screenBefore(tm.pc().video.bytes(), tm.pc().video.bytes() + 4000);
  auto r = tm.run([](Shell& sh) { runStartupProbes(sh); });
  const auto& st = tm.shell().st;

  EXPECT_EQ(st.dosVersion, c.dosVersion);
  if (c.refused) {
    EXPECT_TRUE(r.halted);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(tm.stdoutText, "DOS 3.00 or higher is required.\r\n");
    // lastDriveLetter stays 0, because the refusal halts before the drive scan.
    EXPECT_EQ(st.lastDriveLetter, 0) << "nothing after the version check runs";
    EXPECT_TRUE(st.homeDir.empty());
    EXPECT_EQ(0, std::memcmp(screenBefore.data(), tm.pc().video.bytes(), 4000))
        << "the refusal draws nothing";
    return;
  }
  EXPECT_FALSE(r.halted);
  EXPECT_TRUE(tm.stdoutText.empty());
  EXPECT_EQ(st.homeDir.str(), c.homeDir);
  EXPECT_EQ(st.iniPath.str(), c.homeDir + "QZ.INI");
  EXPECT_EQ(st.hardDiskCount, c.hardDiskCount);
  EXPECT_EQ(st.activePartitionFound, c.activePartition);
  EXPECT_EQ(st.windowsEnhanced, c.windows);
  EXPECT_TRUE(st.isAtClass);
  // The controller is not fitted, so no disk is read through its ports and the run starts
  // with the stealth-bypass mode off.
  EXPECT_FALSE(st.controllerPathOk[0]);
  EXPECT_FALSE(st.controllerPathOk[1]);
  EXPECT_FALSE(st.glazeonMode);
}

const std::string kQz = "C:\\QZ\\QZ.EXE";

INSTANTIATE_TEST_SUITE_P(
    Probes, ProbeTable,
    ::testing::Values(
        ProbeCase{"Dos211Refused", 2, 11, "C:\\COMMAND.COM", Mbr::Active, Mbr::None, false, kQz,
                  211, true, "", 1, false},
        ProbeCase{"Dos300Continues", 3, 0, "C:\\COMMAND.COM", Mbr::Active, Mbr::None, false, kQz,
                  300, false, "C:\\", 1, true},
        ProbeCase{"Dos1000Continues", 10, 0, "C:\\COMMAND.COM", Mbr::Active, Mbr::None, false, kQz,
                  1000, false, "C:\\", 1, true},
        ProbeCase{"ComspecOnAWinsOverActivePartition", 6, 22, "A:\\COMMAND.COM", Mbr::Active,
                  Mbr::None, false, kQz, 622, false, "A:\\", 1, true},
        ProbeCase{"ComspecOnBInLowerCase", 6, 22, "b:\\command.com", Mbr::Active, Mbr::None, false,
                  kQz, 622, false, "A:\\", 1, true},
        ProbeCase{"UnsetComspec", 6, 22, std::nullopt, Mbr::Active, Mbr::None, false, kQz, 622,
                  false, "A:\\", 1, true},
        ProbeCase{"EmptyComspec", 6, 22, "", Mbr::Active, Mbr::None, false, kQz, 622, false, "A:\\",
                  1, true},
        ProbeCase{"NoHardDiskGivesProgramDir", 6, 22, "C:\\COMMAND.COM", Mbr::None, Mbr::None,
                  false, "D:\\TOOLS\\QZ.EXE", 622, false, "D:\\TOOLS\\", 1, false},
        ProbeCase{"NoActiveEntryGivesProgramDir", 6, 22, "C:\\COMMAND.COM", Mbr::NoActiveEntry,
                  Mbr::None, false, "D:\\TOOLS\\QZ.EXE", 622, false, "D:\\TOOLS\\", 1, false},
        ProbeCase{"NoBootSignatureGivesProgramDir", 6, 22, "C:\\COMMAND.COM", Mbr::NoSignature,
                  Mbr::None, false, kQz, 622, false, "C:\\QZ\\", 1, false},
        ProbeCase{"SecondDiskCountsButFirstDecides", 6, 22, "C:\\COMMAND.COM", Mbr::NoActiveEntry,
                  Mbr::Active, false, kQz, 622, false, "C:\\QZ\\", 2, false},
        ProbeCase{"SecondDiskWithFirstActive", 6, 22, "C:\\COMMAND.COM", Mbr::Active,
                  Mbr::NoActiveEntry, false, kQz, 622, false, "C:\\", 2, true},
        ProbeCase{"WindowsKeepsOneDiskAndReadsMbrThroughBios", 6, 22, "C:\\COMMAND.COM",
                  Mbr::Active, Mbr::Active, true, kQz, 622, false, "C:\\", 1, true}),
    [](const auto& p) { return std::string(p.param.name); });

// B is a floppy drive. E is the highest accepted letter, and Q is refused without leaving an I/O
// error. Probing the letters must not move the current drive or C's directory.
TEST(Probes, LastDriveLetterIsTheHighestAcceptedAndTheCurrentDirectoryStays) {
  TestMachine tm;
  tm.addDrive('E');
  tm.addDrive('B', true);  // selecting a floppy drive reads no diskette
  tm.makeDir("C:\\WORK");
  auto r = tm.run([](Shell& sh) {
    ASSERT_EQ(sh.pc.dos.chDir("C:\\WORK"), 0);
    findLastDriveLetter(sh);
    EXPECT_EQ(sh.st.lastDriveLetter, 'E');
    EXPECT_TRUE(isDriveLetterValid(sh, 'C'));
    EXPECT_TRUE(isDriveLetterValid(sh, 'B'));
    EXPECT_FALSE(isDriveLetterValid(sh, 'Q'));
    EXPECT_EQ(sh.pc.dos.currentDrive(), 'C');
    EXPECT_EQ(sh.pc.dos.getDir(0), "C:\\WORK");
    EXPECT_EQ(sh.pc.runtime.ioResult(), 0) << "a refused letter leaves no pending error";
  });
  EXPECT_FALSE(r.halted);
}

// CMOS drive types and the machine class decide which disks may use the controller path;
// a disk that answers the BIOS without a CMOS type is marked so.
struct CmosCase {
  const char* name;
  std::uint8_t modelByte;
  std::uint8_t cmos;
  bool withHd1;
  bool noCmos0, noCmos1;
};

class CmosTable : public ::testing::TestWithParam<CmosCase> {};

TEST_P(CmosTable, NoCmosTypeFlags) {
  const CmosCase& c = GetParam();
  TestMachine tm;
  tm.config.modelByte = c.modelByte;
  tm.config.cmosDiskTypes = c.cmos;
  tm.config.hd0 = writeImage(tm, "hd0.img", diskImage(Mbr::Active));
  if (c.withHd1) tm.config.hd1 = writeImage(tm, "hd1.img", diskImage(Mbr::Active));
  tm.run([](Shell& sh) { runStartupProbes(sh); });
  const auto& st = tm.shell().st;
  // Only model byte 0xFC counts as AT class here. 0xFE in the last case gives no flags even with a
  // CMOS byte of 0.
  EXPECT_EQ(st.isAtClass, c.modelByte == 0xFC);
  EXPECT_EQ(st.noCmosType[0], c.noCmos0);
  EXPECT_EQ(st.noCmosType[1], c.noCmos1);
  EXPECT_FALSE(st.controllerPathOk[0]);
  EXPECT_FALSE(st.controllerPathOk[1]);
  // Older machines never probe the second disk, so it does not count.
  EXPECT_EQ(st.hardDiskCount, c.withHd1 && c.modelByte == 0xFC ? 2 : 1);
  EXPECT_TRUE(st.activePartitionFound);
}

// As the case names show, 0x00 leaves both disks untyped, 0x20 types only the first, and 0x22
// types both. A missing second disk is never flagged.
INSTANTIATE_TEST_SUITE_P(
    Probes, CmosTable,
    ::testing::Values(CmosCase{"CmosZeroMarksBothDisks", 0xFC, 0x00, true, true, true},
                      CmosCase{"FirstTypedSecondNot", 0xFC, 0x20, true, false, true},
                      CmosCase{"BothTyped", 0xFC, 0x22, true, false, false},
                      CmosCase{"SecondDiskAbsentIsNotMarked", 0xFC, 0x00, false, true, false},
                      CmosCase{"NotAtClassSkipsTheProbe", 0xFE, 0x00, true, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Probes, HundredthsSinceCountsInWrapping16BitArithmetic) {
  TestMachine tm;
  // 0:10:55.30 is 65530 hundredths after midnight: 10 hundredths later the count wraps.
  tm.startTimeOfDayMs_ = 655300;
  // 65530 + 10 = 65540 wraps to 4 from zero, while from the mark the difference is still 10, since
  // the subtraction wraps too.
  tm.run([&](Shell& sh) {
    const std::uint16_t mark = hundredthsSince(sh, 0);
    EXPECT_EQ(mark, 65530);
    sh.pc.delay(100);
    EXPECT_EQ(hundredthsSince(sh, 0), 4);
    EXPECT_EQ(hundredthsSince(sh, mark), 10);
  });

  TestMachine later;  // 10:00:00 is 3,600,000 hundredths: 10 x 32320 modulo 65536
  // Both sides equal 61056: 3,600,000 - 54 x 65536 = 61056, and 323200 - 4 x 65536 = 61056.
  later.run([](Shell& sh) { EXPECT_EQ(hundredthsSince(sh, 0), (10u * 32320u) % 65536u); });
}

TEST(Probes, ControllerReadWithoutReadyStatusTimesOutAsFailed) {
  TestMachine tm;
  tm.run([](Shell& sh) {
    // The fill makes the clearing visible. The buffer is longer than one sector, so byte 512 shows
    // where clearing stops.
    sh.st.sectorBuffer.fill(0x77);
    readSectorDirect(sh, 0x80, 0, 0, 1, 1);
    EXPECT_FALSE(sh.st.lastDiskOpOk);
    for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(sh.st.sectorBuffer[i], 0) << i;
    EXPECT_EQ(sh.st.sectorBuffer[512], 0x77) << "only the sector's 512 bytes are cleared";
  });
}

TEST(Probes, ReadSectorFallsBackToTheBiosAndLeavesStealthMode) {
  TestMachine tm;
  auto image = diskImage(Mbr::Active, 1);
  image[512] = 0xEB;  // sector 2 starts with a jump
  tm.config.hd0 = writeImage(tm, "hd0.img", image);
  tm.run([](Shell& sh) {
    auto& st = sh.st;
    st.isAtClass = true;
    // Controller path allowed and glazeon on, yet the read returns the image's sector 2 and
    // glazeon ends up off, as the test name says: the read falls back to the BIOS.
    st.controllerPathOk = {true, true};
    st.glazeonMode = true;
    readSector(sh, 0x80, 0, 0, 2, 1);
    EXPECT_TRUE(st.lastDiskOpOk);
    EXPECT_EQ(st.sectorBuffer[0], 0xEB);
    EXPECT_FALSE(st.glazeonMode);

    // The image holds only sectors 1 and 2, so sector 3 fails, and the cleared buffer shows the
    // earlier 0xEB did not survive.
    readSector(sh, 0x80, 0, 0, 3, 1);  // beyond the image
    EXPECT_FALSE(st.lastDiskOpOk);
    EXPECT_EQ(st.sectorBuffer[0], 0) << "the buffer is cleared before every read";

    readSectorBios(sh, 0x81, 0, 0, 1, 1);  // no second disk
    EXPECT_FALSE(st.lastDiskOpOk);
  });
}

// Each slot is tried on a fresh machine. The flag is set true beforehand, so the failed look at
// the absent disk 0x81 shows it is cleared at the start of every search.
TEST(Probes, ActiveEntryIsFoundInAnyOfTheFourSlots) {
  for (std::size_t entry = 0; entry < 4; ++entry) {
    TestMachine tm;
    tm.config.hd0 = writeImage(tm, "hd0.img", diskImage(Mbr::Active, entry));
    tm.run([&](Shell& sh) {
      sh.st.activePartitionFound = true;
      findActivePartition(sh, 0x80);
      EXPECT_TRUE(sh.st.activePartitionFound) << entry;
      EXPECT_TRUE(hasBootSignature(sh));
      findActivePartition(sh, 0x81);
      EXPECT_FALSE(sh.st.activePartitionFound) << "each run starts cleared";
    });
  }
}

}  // namespace
}  // namespace qz::test
