// The boot-area tool: the rescue file's layout and its refusals, backup, compare after a
// change, restore and every reason not to write, a restore that fails part-way, and the
// menu on a machine whose hard disk is an image file.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/host_file.hpp"
#include "support/test_machine.hpp"
#include "tools/morvelan/boot_area.hpp"
#include "tools/morvelan/morvelan.hpp"
#include "tools/morvelan/sector_disk.hpp"
#include "ui/input.hpp"

namespace qz::tools::morvelan {
namespace {

using test::TestMachine;
namespace fs = std::filesystem;

// The sector where the clean disk's only partition starts and where its boot record lies.
constexpr std::uint32_t kBootLba = 63;
// 2 cylinders × 16 heads × 63 sectors = 2,016 sectors, the same size MemoryDisk reports.
constexpr std::uint32_t kDiskSectors = 2 * 16 * 63;

// Fills one 16-byte partition entry: byte 0 is the indicator, byte 4 the type, bytes 8–11 the
// first sector and bytes 12–15 the count, both little-endian. Example: a first sector of 63 is
// stored as 3Fh 00h 00h 00h.
void putEntry(Sector& mbr, int index, std::uint8_t indicator, std::uint8_t type,
              std::uint32_t first, std::uint32_t count) {
  std::uint8_t* e = mbr.data() + kPartitionTable + 16 * index;
  e[0] = indicator;
  e[4] = type;
  for (int i = 0; i < 4; ++i) {
    e[8 + i] = static_cast<std::uint8_t>(first >> (8 * i));
    e[12 + i] = static_cast<std::uint8_t>(count >> (8 * i));
  }
}

// Puts 55h then AAh at kSignature, the signature that the backup, decode and restore checks test
// for.
void sign(Sector& s) {
  s[kSignature] = 0x55;
  s[kSignature + 1] = 0xAA;
}

// Entry 1 is active (80h) with type 06h and covers sectors 63 to 2,015 (2,016 − 63 = 1,953
// sectors), which the compare test's printed lines repeat.
Sector cleanMbr() {
  Sector mbr{};
  const char code[] = "\xFA\x33\xC0\x8E\xD0 clean loader";
  std::memcpy(mbr.data(), code, sizeof code - 1);
  putEntry(mbr, 0, 0x80, 0x06, kBootLba, kDiskSectors - kBootLba);
  sign(mbr);
  return mbr;
}

// Byte 26h set to 29h is what volumeSerial needs before it reads the serial stored little-endian
// at 27h–2Ah; the restore tests use different serials to stand for different volumes.
Sector cleanBootRecord(std::uint32_t serial = 0x1234ABCD) {
  Sector br{};
  const char start[] = "\xEB\x3C\x90MSDOS5.0";
  std::memcpy(br.data(), start, sizeof start - 1);
  br[0x26] = 0x29;
  for (int i = 0; i < 4; ++i) br[0x27 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
  std::memcpy(br.data() + 0x3E, "boot code", 9);
  sign(br);
  return br;
}

// A disk in memory. The writes numbered in failing, and every write from failFrom on,
// fail after tearing the sector (half of it written), as a write cut short by a fault would.
struct MemoryDisk : SectorDisk {
  DiskIdentity id{0x80, 2, 16, 63, kDiskSectors};
  bool present = true;
  // Sectors that were never written read back as zeros.
  std::map<std::uint32_t, Sector> sectors;
  int writes = 0;
  std::set<int> failing;
  // Write numbers count from 0; -1 turns off the failure of every write from some number on.
  int failFrom = -1;

  MemoryDisk() {
    sectors[0] = cleanMbr();
    sectors[kBootLba] = cleanBootRecord();
  }
  bool identity(DiskIdentity& out) override {
    if (present) out = id;
    return present;
  }
  bool read(std::uint32_t lba, Sector& out) override {
    // A read past the end, or with the disk gone, fails the way a drive error would.
    if (!present || lba >= id.totalSectors) return false;
    auto it = sectors.find(lba);
    out = it == sectors.end() ? Sector{} : it->second;
    return true;
  }
  bool write(std::uint32_t lba, const Sector& data) override {
    if (!present || lba >= id.totalSectors) return false;
    // Every write in range is counted, whether it fails or not, so failing = {1} breaks the second
    // write.
    const int n = writes++;
    if (failing.count(n) || (failFrom >= 0 && n >= failFrom)) {
      // Only the first half of the new data lands; the rest of the sector keeps its old bytes, or
      // zeros for a sector not yet stored.
      std::memcpy(sectors[lba].data(), data.data(), kSectorBytes / 2);
      return false;
    }
    sectors[lba] = data;
    return true;
  }
};

// What the actions told the user, and the answers the user gives.
struct Talk {
  std::vector<std::string> said;
  std::vector<std::string> asked;
  std::deque<bool> answers;
  Console con;
  Talk() {
    con.say = [this](std::string_view s) { said.emplace_back(s); };
    // Answers are used in order; once they run out, every further question is answered no.
    con.ask = [this](std::string_view q) {
      asked.emplace_back(q);
      const bool yes = !answers.empty() && answers.front();
      if (!answers.empty()) answers.pop_front();
      return yes;
    };
  }
  // Only a whole line that matches exactly counts.
  bool heard(const std::string& line) const {
    for (const auto& s : said) {
      if (s == line) return true;
    }
    return false;
  }
  // Joins all said lines, one per line, for the failure messages of the checks.
  std::string all() const {
    std::string out;
    for (const auto& s : said) out += s + "\n";
    return out;
  }
};

// The rescue file is read and written on drive C of the test machine through its DOS.
const std::string kRescue = "C:\\MORVELAN.SAV";

class MorvelanActions : public ::testing::Test {
 public:
  Outcome backup(Talk& t) {
    // Backs up the memory disk to kRescue with fixed date and time words.
    return backupBootAreas(disk, tm.pc().dos, kRescue, 0x1CCF, 0x5000, t.con);
  }
  Outcome backupNow() {
    Talk t;
    return backup(t);
  }
  TestMachine tm;
  MemoryDisk disk;
};

TEST(MorvelanRescueFile, RoundTripsAndRefusesWhatIsNotSound) {
  RescueRecord r;
  r.identity = {0x80, 2, 16, 63, kDiskSectors};
  r.hasBootRecord = true;
  r.bootLba = kBootLba;
  r.date = 0x1CCF;
  r.time = 0x5000;
  r.serial = 0x1234ABCD;
  r.mbr = cleanMbr();
  r.bootRecord = cleanBootRecord();
  // The encoding has one fixed length, whatever the record holds.
  const std::string bytes = encodeRescue(r);
  ASSERT_EQ(bytes.size(), kRescueBytes);

  RescueRecord back;
  ASSERT_EQ(decodeRescue(bytes, back), RescueProblem::None);
  EXPECT_EQ(back.identity, r.identity);
  EXPECT_EQ(back.bootLba, kBootLba);
  EXPECT_EQ(back.serial, r.serial);
  EXPECT_EQ(back.mbr, r.mbr);
  EXPECT_EQ(back.bootRecord, r.bootRecord);

  // Each case spoils the good encoding in one way, and decodeRescue must name that very problem.
  // Byte 8 set to 2 reads as another version, one flipped bit at 600 is caught as damage, and a
  // record whose boot record lacks its signature is refused even though it was encoded normally.
  RescueRecord unsigned_ = r;
  unsigned_.bootRecord[kSignature] = 0;
  std::string versionTwo = bytes;
  versionTwo[8] = 2;
  std::string flipped = bytes;
  flipped[600] ^= 0x01;
  const struct {
    const char* name;
    std::string bytes;
    RescueProblem problem;
  } cases[] = {
      {"short", bytes.substr(0, 1000), RescueProblem::NotRescueFile},
      {"other file", std::string(kRescueBytes, 'x'), RescueProblem::NotRescueFile},
      {"other version", versionTwo, RescueProblem::OtherVersion},
      {"one bit changed", flipped, RescueProblem::Damaged},
      {"no signature", encodeRescue(unsigned_), RescueProblem::NoSignature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RescueRecord out;
    EXPECT_EQ(decodeRescue(c.bytes, out), c.problem);
  }
}

TEST(MorvelanBootArea, ActivePartitionRangesAndSerial) {
  using State = ActivePartition::State;
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> entries;  // indicator, first sector
    State state;
    int number;
  } cases[] = {
      {"second entry active", {{0x00, 63}, {0x80, 500}}, State::Found, 2},
      {"none active", {{0x00, 63}}, State::None, 0},
      {"two active", {{0x80, 63}, {0x80, 500}}, State::Several, 0},
      {"starts at the boot sector", {{0x80, 0}}, State::Outside, 0},
      {"starts beyond the disk", {{0x80, kDiskSectors}}, State::Outside, 0},
  };
  // Each case builds an MBR from only the listed entries (type 6, 100 sectors each). An active
  // entry starting at sector 0, or at the disk's sector count, is Outside; number counts entries
  // from 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sector mbr{};
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      putEntry(mbr, static_cast<int>(i), c.entries[i].first, 6, c.entries[i].second, 100);
    }
    sign(mbr);
    const ActivePartition a = findActivePartition(mbr, kDiskSectors);
    EXPECT_EQ(a.state, c.state);
    if (c.state == State::Found) {
      EXPECT_EQ(a.number, c.number);
    }
  }

  // Changes in four separate places must give four ranges, each named after its MBR area: bytes
  // 0–1 the loader code, 1B9h the disk signature, 1C6h the partition table and 1FFh the boot
  // signature.
  Sector a = cleanMbr(), b = a;
  b[0] = 0xEA;
  b[1] = 0x00;
  b[0x1B9] = 1;
  b[0x1C6] = 0x40;
  b[0x1FF] = 0;
  const auto ranges = differingRanges(a, b);
  ASSERT_EQ(ranges.size(), 4u);
  EXPECT_EQ(describeRange(ranges[0], true), "0000h-0001h (boot code), 2 bytes");
  EXPECT_EQ(describeRange(ranges[1], true), "01B9h-01B9h (disk signature), 1 byte");
  EXPECT_EQ(describeRange(ranges[2], true), "01C6h-01C6h (partition table), 1 byte");
  EXPECT_EQ(describeRange(ranges[3], true), "01FFh-01FFh (boot signature), 1 byte");
  // With false, the offsets are named as boot record areas; 0000h–0010h counts both ends, so it
  // covers 17 bytes.
  EXPECT_EQ(describeRange({0x00, 0x10}, false), "0000h-0010h (jump, parameter block), 17 bytes");

  EXPECT_EQ(volumeSerial(cleanBootRecord(0xCAFEF00D)), 0xCAFEF00Du);
  Sector noBpb = cleanBootRecord();
  // Without 29h at byte 26h, volumeSerial gives no serial.
  noBpb[0x26] = 0;
  EXPECT_FALSE(volumeSerial(noBpb));
}

TEST_F(MorvelanActions, BackupThenCompareAfterAChangeThenRestore) {
  ASSERT_EQ(backupNow(), Outcome::Saved);
  // The backup left a rescue file of the fixed size on drive C.
  ASSERT_EQ(tm.readFile(kRescue).size(), kRescueBytes);
  {
    Talk t;
    EXPECT_EQ(compareBootAreas(disk, tm.pc().dos, kRescue, t.con), Outcome::Match) << t.all();
    EXPECT_TRUE(t.heard("Partition table: unchanged."));
  }

  // A boot virus: new loader code, the partition moved by one sector, a changed boot record.
  const Sector mbr = disk.sectors[0], boot = disk.sectors[kBootLba];
  // The 10 overwritten loader bytes plus byte 1C6h make 11 differing MBR bytes. Byte 1C6h moves
  // the partition's first sector from 63 to 64, so the printed range shifts by one while the count
  // stays 1,953.
  std::memcpy(disk.sectors[0].data(), "\xEA\x05\x00\xC0\x07VIRUS", 10);
  disk.sectors[0][0x1C6] = 64;
  disk.sectors[kBootLba][0x100] = 0xCC;
  {
    Talk t;
    EXPECT_EQ(compareBootAreas(disk, tm.pc().dos, kRescue, t.con), Outcome::Differ);
    EXPECT_TRUE(t.heard("Master boot record: 11 bytes differ, at:")) << t.all();
    EXPECT_TRUE(t.heard("  0000h-0009h (boot code), 10 bytes"));
    EXPECT_TRUE(t.heard("Partition table: CHANGED."));
    EXPECT_TRUE(
        t.heard("  saved  1: active, type 06h (FAT16), sectors 63 to 2,015 "
                "(1,953 sectors)"));
    EXPECT_TRUE(
        t.heard("  now    1: active, type 06h (FAT16), sectors 64 to 2,016 "
                "(1,953 sectors)"));
    EXPECT_TRUE(t.heard("Boot record (sector 63): 1 byte differs, at:"));
    // Comparing only reads; nothing was written to the disk.
    EXPECT_EQ(disk.writes, 0);
  }
  {
    Talk t;
    // One yes answers the single question, and both sectors go back to their saved bytes.
    t.answers = {true};
    EXPECT_EQ(restoreBootAreas(disk, tm.pc().dos, kRescue, t.con), Outcome::Restored) << t.all();
    EXPECT_EQ(t.asked.size(), 1u);
    EXPECT_EQ(disk.sectors[0], mbr);
    EXPECT_EQ(disk.sectors[kBootLba], boot);
  }
  {
    Talk t;
    // With the disk matching the file again, nothing is asked and nothing is written.
    EXPECT_EQ(restoreBootAreas(disk, tm.pc().dos, kRescue, t.con), Outcome::NothingToWrite);
    EXPECT_TRUE(t.asked.empty());
  }
}

TEST_F(MorvelanActions, RestoreRefusesAndNeverWritesWithoutYes) {
  ASSERT_EQ(backupNow(), Outcome::Saved);
  const std::string good = tm.readFile(kRescue);
  // A changed MBR byte gives the restore something to do, so each case below reaches its own
  // refusal instead of NothingToWrite.
  disk.sectors[0][0] = 0xEA;  // something to restore

  struct Case {
    const char* name;
    std::function<void(MorvelanActions&)> arrange;
    Outcome outcome;
  } cases[] = {
      {"user says no", [](MorvelanActions&) {}, Outcome::Declined},
      {"damaged file",
       [&](MorvelanActions& f) {
         std::string bad = good;
         bad[100] ^= 0x20;
         f.tm.writeFile(kRescue, bad);
       },
       Outcome::RescueUnusable},
      {"saved sector without signature",
       [&](MorvelanActions& f) {
         RescueRecord r;
         decodeRescue(good, r);
         // Re-encoded with a broken MBR signature, the file passes the file checks, but its saved
         // sector cannot be used.
         r.mbr[kSignature + 1] = 0;
         f.tm.writeFile(kRescue, encodeRescue(r));
       },
       Outcome::RescueUnusable},
      {"not a rescue file", [](MorvelanActions& f) { f.tm.writeFile(kRescue, "hello"); },
       Outcome::RescueUnusable},
      {"disk of another size", [](MorvelanActions& f) { f.disk.id.totalSectors += 1; },
       Outcome::OtherDisk},
      {"same size, another volume",
       [](MorvelanActions& f) { f.disk.sectors[kBootLba] = cleanBootRecord(0x0BADF00D); },
       Outcome::OtherDisk},
      {"no rescue file", [](MorvelanActions& f) { f.tm.pc().dos.erase(kRescue); },
       Outcome::NoRescueFile},
      {"no disk", [](MorvelanActions& f) { f.disk.present = false; }, Outcome::NoDisk},
  };
  // Every case starts from the good file and answers no if asked. Whether the refusal comes before
  // or after the question, the disk must see no write.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tm.writeFile(kRescue, good);
    const auto before = disk.sectors;
    const DiskIdentity id = disk.id;
    c.arrange(*this);
    Talk t;
    t.answers = {false};
    EXPECT_EQ(restoreBootAreas(disk, tm.pc().dos, kRescue, t.con), c.outcome) << t.all();
    EXPECT_EQ(disk.writes, 0);
    // The disk state that the arrange step changed is put back, so the next case starts from the
    // clean disk.
    disk.sectors = before;
    disk.id = id;
    disk.present = true;
  }
  // Compare reads a file whose sectors lack the signature, and says so.
  RescueRecord r;
  // The same broken signature that makes a restore refuse only makes compare report Differ with a
  // warning.
  decodeRescue(good, r);
  r.mbr[kSignature + 1] = 0;
  tm.writeFile(kRescue, encodeRescue(r));
  Talk t;
  EXPECT_EQ(compareBootAreas(disk, tm.pc().dos, kRescue, t.con), Outcome::Differ);
  EXPECT_NE(t.all().find("cannot be restored"), std::string::npos) << t.all();
}

TEST_F(MorvelanActions, ARestoreThatFailsPartWayPutsBackWhatItWrote) {
  ASSERT_EQ(backupNow(), Outcome::Saved);
  disk.sectors[0][0] = 0xEA;
  disk.sectors[kBootLba][0x100] = 0xCC;
  // This state is what a rollback has to bring back.
  const auto infected = disk.sectors;

  // The second write fails (torn): the first one is undone and the torn sector mended.
  disk.failing = {1};
  {
    Talk t;
    t.answers = {true};
    EXPECT_EQ(restoreBootAreas(disk, tm.pc().dos, kRescue, t.con), Outcome::WriteFailedUndone)
        << t.all();
    EXPECT_EQ(disk.sectors, infected);
    EXPECT_TRUE(t.heard("The disk was put back as it was: nothing has changed."));
  }

  // When nothing can be written any more the user is told that the disk changed.
  disk.sectors = infected;
  // The counter starts again at 0, so failFrom = 1 lets the first restore write through and fails
  // every later one, including the writes meant to undo it.
  disk.writes = 0;
  disk.failing.clear();
  disk.failFrom = 1;
  Talk t;
  t.answers = {true};
  EXPECT_EQ(restoreBootAreas(disk, tm.pc().dos, kRescue, t.con), Outcome::WriteFailedChanged);
  // The first write stayed on the disk, so the disk no longer equals the infected state.
  EXPECT_NE(disk.sectors, infected);
}

TEST_F(MorvelanActions, BackupRefusesDamagedAreasAndKeepsAGoodFileUnlessTold) {
  struct Case {
    const char* name;
    std::function<void(MemoryDisk&)> damage;
    Outcome outcome;
  } cases[] = {
      {"master boot record without signature", [](MemoryDisk& d) { d.sectors[0][kSignature] = 0; },
       Outcome::DamagedBootArea},
      {"boot record without signature", [](MemoryDisk& d) { d.sectors[kBootLba][kSignature] = 0; },
       Outcome::DamagedBootArea},
      {"two active partitions", [](MemoryDisk& d) { putEntry(d.sectors[0], 1, 0x80, 6, 1000, 10); },
       Outcome::BadPartitionTable},
      {"partition beyond the disk", [](MemoryDisk& d) { d.id.totalSectors = kBootLba; },
       Outcome::BadPartitionTable},
      {"no disk", [](MemoryDisk& d) { d.present = false; }, Outcome::NoDisk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh clean disk, and a refused backup must leave no rescue file behind.
    MemoryDisk fresh;
    disk = fresh;
    // For example, totalSectors = 63 puts the partition's first sector 63 just past the last
    // sector, 62.
    c.damage(disk);
    Talk t;
    EXPECT_EQ(backup(t), c.outcome) << t.all();
    EXPECT_FALSE(tm.exists(kRescue));
  }

  // No rescue file exists yet, because every backup above was refused.
  disk = MemoryDisk();
  ASSERT_EQ(backupNow(), Outcome::Saved);
  const std::string first = tm.readFile(kRescue);
  {
    Talk t;
    // A second backup of an unchanged disk is recognised as already saved, with no question asked.
    EXPECT_EQ(backup(t), Outcome::AlreadySaved);
    EXPECT_TRUE(t.asked.empty());
  }
  disk.sectors[0][0] = 0xEA;  // the disk changed since: replacing needs a yes
  {
    Talk t;
    t.answers = {false};
    // Declining keeps the earlier file byte for byte.
    EXPECT_EQ(backup(t), Outcome::Kept);
    EXPECT_EQ(tm.readFile(kRescue), first);
  }
  {
    Talk t;
    t.answers = {true};
    EXPECT_EQ(backup(t), Outcome::Saved);
    EXPECT_NE(tm.readFile(kRescue), first);
  }
}

TEST_F(MorvelanActions, WithoutActivePartitionOnlyTheMasterBootRecordIsKept) {
  // Clearing byte 0 of entry 1 removes its active flag, which leaves no active partition.
  disk.sectors[0][kPartitionTable] = 0x00;
  Talk t;
  ASSERT_EQ(backup(t), Outcome::Saved);
  EXPECT_TRUE(t.heard("The disk has no active partition: only the master boot record is saved."));
  disk.sectors[0][3] = 0x99;
  disk.sectors[kBootLba][0x100] = 0x99;  // not saved, so not restored either
  Talk r;
  r.answers = {true};
  EXPECT_EQ(restoreBootAreas(disk, tm.pc().dos, kRescue, r.con), Outcome::Restored) << r.all();
  EXPECT_EQ(disk.sectors[0][3], cleanMbr()[3]);
  EXPECT_EQ(disk.sectors[kBootLba][0x100], 0x99);
  // Only the MBR was saved, so the restore makes exactly one write.
  EXPECT_EQ(disk.writes, 1);
}

// --- On a machine whose first hard disk is an image file -------------------------------

std::string imageOf(const Sector& mbr, const Sector& boot) {
  // The image has kDiskSectors sectors and is all zeros except the MBR at offset 0 and the boot
  // record at byte kBootLba × kSectorBytes.
  std::string img(kDiskSectors * kSectorBytes, '\0');
  std::memcpy(img.data(), mbr.data(), kSectorBytes);
  std::memcpy(img.data() + kBootLba * kSectorBytes, boot.data(), kSectorBytes);
  return img;
}

void writeHost(const fs::path& p, const std::string& bytes) {
  // Writes straight to the host file, bypassing the test machine's DOS.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(MorvelanMachine, RescueFileGoesToTheDisketteWhenThereIsOne) {
  TestMachine tm;
  tm.makeDir("C:\\QZ");
  // Drive A's folder does not exist yet, so there is no diskette; the backup target sits beside
  // the tool, and no rescue file is found anywhere.
  const RescuePlaces without = rescuePlaces(tm.pc(), "C:\\QZ\\MORVELAN.EXE");
  EXPECT_EQ(backupTarget(without), "C:\\QZ\\MORVELAN.SAV");
  EXPECT_EQ(existingRescueFile(tm.pc().dos, without), "");

  fs::create_directories(tm.config.drives.at('A').hostPath);  // a diskette goes in
  const RescuePlaces with = rescuePlaces(tm.pc(), "C:\\QZ\\MORVELAN.EXE");
  EXPECT_EQ(backupTarget(with), "A:\\MORVELAN.SAV");
  tm.writeFile("C:\\QZ\\MORVELAN.SAV", "x");
  // With a diskette in but no file on it, the file beside the tool is still found; once a file is
  // on A, that one is preferred.
  EXPECT_EQ(existingRescueFile(tm.pc().dos, with), "C:\\QZ\\MORVELAN.SAV");
  tm.writeFile("A:\\MORVELAN.SAV", "x");
  EXPECT_EQ(existingRescueFile(tm.pc().dos, with), "A:\\MORVELAN.SAV");
}

TEST(MorvelanMachine, MenuBacksUpComparesAndRestoresTheImage) {
  TestMachine tm;
  tm.makeDir("C:\\QZ");
  const fs::path image = tm.root() / "hd0.img";
  const std::string clean = imageOf(cleanMbr(), cleanBootRecord());
  writeHost(image, clean);
  // The machine's first hard disk is the image file, so the tool's reads and writes land in it on
  // the host.
  tm.config.hd0 = image;

  std::string infected = clean;
  // Only the first five bytes of the MBR change.
  infected.replace(0, 5, "VIRUS");
  tm.keys("b").key(keys::kEnter);  // a key after each action brings the menu back
  // Between the backup and the compare, the image on the host is replaced with the infected bytes.
  tm.perform([&] { writeHost(image, infected); });
  tm.keys("c").key(keys::kEnter);
  tm.keys("r").keys("n").key(keys::kEnter);  // asked, answered no: nothing written
  tm.perform([&] { EXPECT_EQ(test::hostFileText(image), infected); });
  // The upper-case R is taken for restore just as the lower-case r was, and y confirms it this
  // time.
  tm.keys("R").keys("y");
  tm.key(keys::kEsc);  // leaves after the last action
  int code = -1;
  // runMorvelan runs inside run(), so a halt or the end of the script ends it; its return value is
  // the exit code checked next.
  tm.run([&](Shell&) { code = runMorvelan(tm.pc(), "C:\\QZ\\MORVELAN.EXE"); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(test::hostFileText(image), clean);
  EXPECT_EQ(tm.readFile("C:\\QZ\\MORVELAN.SAV").size(), kRescueBytes);
  // The tool's reports go to DOS standard output with \r\n line ends, which the searches below
  // match.
  const std::string& out = tm.stdoutText;
  // The line is wrapped to the report width on the screen.
  EXPECT_NE(out.find("Disk: hard disk 80h, 2 cylinders, 16 heads,\r\n  63 sectors a track"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("to C:\\QZ\\MORVELAN.SAV."), std::string::npos);
  EXPECT_NE(out.find("Master boot record: 5 bytes differ, at:"), std::string::npos) << out;
  EXPECT_NE(out.find("Nothing was written."), std::string::npos);
  EXPECT_NE(out.find("The master boot record was written back"), std::string::npos);
}

}  // namespace
}  // namespace qz::tools::morvelan
