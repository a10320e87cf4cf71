/*
 * Checks scanLowMemory and the two resident-virus checks built on it against patterns planted in
 * the test machine's low memory. The planted form is residentBytes of a pattern, while the
 * program's held form, first byte masked, must not match. Cases cover where in each 64 KB block a
 * pattern is still found, the busy-mark cell at column 79 of row 1 being put back, a waiting key
 * or click ending the scan as clean and being consumed, and which DOS versions look for DIR-2.
 */
#include "panel/memory_scan.hpp"

#include <gtest/gtest.h>

#include <string>

#include "panel_fixture.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

struct PlantCase {
  const char* name;
  // Linear address of the first planted byte; found says whether the scan should see it.
  std::uint32_t linear;
  bool found;
};

void PrintTo(const PlantCase& c, std::ostream* os) {
  *os << c.name;
}

class PlantedPattern : public ::testing::TestWithParam<PlantCase> {};

// Each block is searched at offsets 0 to FFF7h, so a pattern that starts in the block's
// last eight bytes is not seen.
TEST_P(PlantedPattern, FoundWithinEachBlockUpToItsLastOffset) {
  const PlantCase& c = GetParam();
  for (const VirusPattern* pattern : {&kDir2Pattern, &kVirus1963Pattern}) {
    TestMachine tm;
    Shell& sh = bringUpPanelShell(tm);
    // Each pattern gets a fresh machine, so only the address decides the result.
    plant(sh, c.linear, residentBytes(*pattern));
    bool found = false;
    tm.run([&](Shell& s) { found = scanLowMemory(s, *pattern); });
    EXPECT_EQ(found, c.found);
  }
}

// Block n spans n×10000h to n×10000h + FFFFh, and a start is seen at offsets up to FFF7h: 1FFF7h,
// offset FFF7h of block 1, is found, while 1FFFAh is not.
INSTANTIATE_TEST_SUITE_P(MemoryScan, PlantedPattern,
                         ::testing::Values(PlantCase{"StartOfMemory", 0x00000, true},
                                           PlantCase{"Block0LastOffset", 0x0FFF7, true},
                                           PlantCase{"Block0PastLastOffset", 0x0FFF8, false},
                                           PlantCase{"Block1First", 0x10000, true},
                                           PlantCase{"Block1LastOffset", 0x1FFF7, true},
                                           PlantCase{"Block1PastLastOffset", 0x1FFFA, false},
                                           PlantCase{"Block2LastOffset", 0x2FFF7, true},
                                           PlantCase{"Block2PastLastOffset", 0x2FFF9, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MemoryScan, StoredCopyAndPartialMatchesAreNotFound) {
  for (const VirusPattern* pattern : {&kDir2Pattern, &kVirus1963Pattern}) {
    TestMachine tm;
    Shell& sh = bringUpPanelShell(tm);
    // The program's own copy as it is held: first byte masked, the rest as they are.
    plant(sh, 0x1000, {(*pattern)[0], (*pattern)[1], (*pattern)[2], (*pattern)[3], (*pattern)[4]});
    auto almost = residentBytes(*pattern);
    // One bit flipped in the last byte leaves four of five bytes matching, which must not count.
    almost[4] ^= 0x01;
    plant(sh, 0x2000, almost);
    bool found = true;
    tm.run([&](Shell& s) { found = scanLowMemory(s, *pattern); });
    EXPECT_FALSE(found);
  }
  // Checks the premise: if masking left the first byte alone, the held copy would be the resident
  // form.
  EXPECT_NE(kDir2Pattern[0], static_cast<std::uint8_t>(kDir2Pattern[0] ^ kPatternMask));
}

TEST(MemoryScan, BusyMarkCellIsPutBackHoweverTheScanEnds) {
  for (bool plantIt : {false, true}) {
    TestMachine tm;
    Shell& sh = bringUpPanelShell(tm);
    // A known 'Q' in 0x1F sits in column 79 of row 1; whether the scan ends on a match or runs
    // through, the cell must read the same.
    sh.pc.video.put(79, 1, 'Q', 0x1F);
    if (plantIt) plant(sh, 0x500, residentBytes(kVirus1963Pattern));
    // found starts opposite to the expected value, so a call that never assigned it would fail.
    bool found = !plantIt;
    tm.run([&](Shell& s) { found = scanLowMemory(s, kVirus1963Pattern); });
    EXPECT_EQ(found, plantIt);
    EXPECT_EQ(tm.charAt(79, 1), 'Q');
    EXPECT_EQ(tm.attrAt(79, 1), 0x1F);
  }
}

TEST(MemoryScan, WaitingKeyEndsTheScanAsCleanAndIsDiscarded) {
  TestMachine tm;
  Shell& sh = bringUpPanelShell(tm);
  plant(sh, 0x20000, residentBytes(kVirus1963Pattern));
  // A key and a click wait when the scan starts.
  tm.at(0).key(keyFor('x')).press(1).untimed().release();
  bool resident = true;
  auto r = tm.run([&](Shell& s) { resident = virus1963Resident(s); });
  EXPECT_FALSE(r.scriptExhausted);
  // The pattern at 20000h would otherwise be found; the waiting input must also be consumed,
  // leaving nothing pending on keyboard or mouse.
  EXPECT_FALSE(resident);
  EXPECT_FALSE(sh.st.virusAlarm);
  EXPECT_TRUE(tm.scriptDone());
  EXPECT_FALSE(sh.pc.keyboard.pending());
  EXPECT_FALSE(mouseEventPending(sh));
}

struct ResidentCase {
  const char* name;
  std::uint8_t major, minor;
  bool plantDir2, plant1963;
  bool dir2, v1963;
};

void PrintTo(const ResidentCase& c, std::ostream* os) {
  *os << c.name;
}

class Resident : public ::testing::TestWithParam<ResidentCase> {};

TEST_P(Resident, ScansByDosVersionAndRaiseTheAlarm) {
  const ResidentCase& c = GetParam();
  TestMachine tm;
  tm.config.dosMajor = c.major;
  tm.config.dosMinor = c.minor;
  Shell& sh = bringUpPanelShell(tm);
  if (c.plantDir2) plant(sh, 0x9000, residentBytes(kDir2Pattern));
  if (c.plant1963) plant(sh, 0x19000, residentBytes(kVirus1963Pattern));
  tm.run([&](Shell& s) {
    // The alarm is read after each call: dir2Resident sets it only on a find, and a later
    // virus1963Resident that finds nothing leaves it set.
    EXPECT_EQ(dir2Resident(s), c.dir2);
    EXPECT_EQ(s.st.virusAlarm, c.dir2);
    EXPECT_EQ(virus1963Resident(s), c.v1963);
    EXPECT_EQ(s.st.virusAlarm, c.dir2 || c.v1963);
  });
}

// DIR-2 is looked for under DOS 3.30 and 4.01 but not 5.00 or 6.22; the 1963 scan runs under both
// 3.30 and 6.22.
INSTANTIATE_TEST_SUITE_P(
    MemoryScan, Resident,
    ::testing::Values(ResidentCase{"Dir2UnderDos330", 3, 30, true, false, true, false},
                      ResidentCase{"Dir2UnderDos401", 4, 1, true, false, true, false},
                      ResidentCase{"Dir2NotScannedUnderDos500", 5, 0, true, false, false, false},
                      ResidentCase{"Dir2NotScannedUnderDos622", 6, 22, true, false, false, false},
                      ResidentCase{"V1963UnderDos622", 6, 22, false, true, false, true},
                      ResidentCase{"V1963UnderDos330", 3, 30, false, true, false, true},
                      ResidentCase{"CleanMemory", 3, 30, false, false, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qz::test
