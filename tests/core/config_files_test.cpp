/*
 * Tests for two configuration files. QZB.INI is a text file of SIG= and SKIP= lines read into a
 * signature name and a five-slot skip list, and written back from them. QZ.INI is a sixteen-byte
 * record whose byte at offset 11 is the steal threshold in KB. The helpers move the skip list
 * between std::string arrays and the shell's state, so each case can preset the slots and compare
 * what reading left in them. Reading cases come from tables run through parameterised suites, and
 * each is named by its own name field.
 */
#include "core/config_files.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "support/test_machine.hpp"

namespace qz::test {
namespace {

using platform::dos_attr::kHidden;
using platform::dos_attr::kReadOnly;
using platform::dos_attr::kSystem;

using SkipList = std::array<std::string, 5>;

// Each of the five slots is turned into a std::string through str() so whole lists compare with
// EXPECT_EQ.
SkipList skipListOf(const Shell& sh) {
  SkipList out;
  for (std::size_t i = 0; i < 5; ++i) out[i] = sh.st.skipList[i].str();
  return out;
}

// Assigning an empty SkipList clears all five slots, which the round trip relies on.
void setSkipList(Shell& sh, const SkipList& list) {
  for (std::size_t i = 0; i < 5; ++i) sh.st.skipList[i] = list[i];
}

// attr starts at 0xFF so a failed getAttr returns all bits set, and the EXPECT reports the path.
std::uint8_t attrOf(Shell& sh, const std::string& path) {
  std::uint8_t attr = 0xFF;
  EXPECT_EQ(sh.pc.dos.getAttr(path, attr), 0) << path;
  return attr;
}

// --- QZB.INI: reading ---------------------------------------------------------------------

const SkipList kOldEntries{"OLD1", "OLD2", "OLD3", "OLD4", "OLD5"};

struct IniCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no QZB.INI
  // Zero leaves the file as written; any other value is set with setAttr before reading.
  std::uint8_t attributes;
  std::string expectedName;
  SkipList expectedSkips;
};

// Gives gtest the case name to print instead of the raw bytes of the struct.
void PrintTo(const IniCase& c, std::ostream* os) {
  *os << c.name;
}

class IntegrityIniRead : public ::testing::TestWithParam<IniCase> {};

TEST_P(IntegrityIniRead, NameAndSkipList) {
  const IniCase& c = GetParam();
  TestMachine tm;
  if (c.content) tm.writeFile("C:\\QZ\\QZB.INI", *c.content);
  tm.run([&](Shell& sh) {
    if (c.attributes) {
      ASSERT_EQ(sh.pc.dos.setAttr("C:\\QZ\\QZB.INI", c.attributes), 0);
    }
    // The slots are preset to OLD1..OLD5 so each case shows which slots the read overwrote and
    // which kept their old entries.
    setSkipList(sh, kOldEntries);
    EXPECT_EQ(readIntegrityIni(sh), c.expectedName);
    EXPECT_EQ(skipListOf(sh), c.expectedSkips);
    // Reading leaves no pending I/O error, also when the file is absent or hidden, read-only and
    // system.
    EXPECT_EQ(sh.pc.runtime.ioResult(), 0);
  });
}

// Values are upper-cased and blanks around "=" dropped, skip entries are cut to 12 characters, and
// only the first five SKIP lines fill slots in order.
INSTANTIATE_TEST_SUITE_P(
    ConfigFiles, IntegrityIniRead,
    ::testing::Values(
        IniCase{"NoFileGivesDefault", std::nullopt, 0, "QZB.KWD", kOldEntries},
        IniCase{"LowerCaseWithSpaces", "sig  =  mysigs.kwd\r\n\x1A", 0, "MYSIGS.KWD", kOldEntries},
        IniCase{"SecondSigWins", "SIG=FIRST.KWD\r\nSIG=SECOND.KWD\r\n\x1A", 0, "SECOND.KWD",
                kOldEntries},
        IniCase{"ThreeSkipsFillTheFirstThree",
                "SKIP=A.EXE\r\nOPTION=1\r\nSKIP=B.COM\r\nskip = c.sys\r\n\x1A",
                0,
                "QZB.KWD",
                {"A.EXE", "B.COM", "C.SYS", "OLD4", "OLD5"}},
        IniCase{"LongSkipEntryIsCut",
                "SKIP=ABCDEFGHIJKLMNOP\r\n",
                0,
                "QZB.KWD",
                {"ABCDEFGHIJKL", "OLD2", "OLD3", "OLD4", "OLD5"}},
        IniCase{"SixthAndLaterSkipsAreIgnored",
                "SKIP=1\r\nSKIP=2\r\nSKIP=3\r\nSKIP=4\r\nSKIP=5\r\nSKIP=6\r\nSKIP=7\r\n",
                0,
                "QZB.KWD",
                {"1", "2", "3", "4", "5"}},
        IniCase{"SigAloneGivesEmptyName", "SIG=\r\n", 0, "", kOldEntries},
        // Keys are matched anywhere in a line but cut off by position.
        IniCase{"KeysInMidLine",
                "XXSIG=ABC\r\nREM SKIP=FOO\r\n",
                0,
                "G=ABC",
                {"IP=FOO", "OLD2", "OLD3", "OLD4", "OLD5"}},
        IniCase{"CtrlZEndsTheFile", "SIG=A.KWD\r\n\x1ASIG=B.KWD\r\n", 0, "A.KWD", kOldEntries},
        IniCase{"LastLineWithoutLineEnd",
                "SKIP=X\r\nSIG=LAST.KWD",
                0,
                "LAST.KWD",
                {"X", "OLD2", "OLD3", "OLD4", "OLD5"}},
        IniCase{"HiddenReadOnlySystemFileIsRead", "SIG=HIDDEN.KWD\r\n",
                kHidden | kReadOnly | kSystem, "HIDDEN.KWD", kOldEntries}),
    [](const auto& p) { return std::string(p.param.name); });

// With programPath on D:, the file beside the program is read and the one in C:\QZ is ignored.
TEST(ConfigFiles, IntegrityIniIsFoundBesideTheProgramFile) {
  TestMachine tm;
  tm.addDrive('D');
  tm.config.programPath = "D:\\TOOLS\\QZ.EXE";
  tm.writeFile("C:\\QZ\\QZB.INI", "SIG=WRONG.KWD\r\n");
  tm.writeFile("D:\\TOOLS\\QZB.INI", "SIG=RIGHT.KWD\r\n");
  tm.run([](Shell& sh) { EXPECT_EQ(readIntegrityIni(sh), "RIGHT.KWD"); });
}

// --- QZB.INI: writing ---------------------------------------------------------------------

struct WriteCase {
  const char* name;
  SkipList skips;
  std::string signatureName;
  std::string expectedBytes;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class IntegrityIniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IntegrityIniWrite, Format) {
  const WriteCase& c = GetParam();
  TestMachine tm;
  // The existing content, OPTION line included, does not survive: every expected byte string holds
  // only what the current state gives.
  tm.writeFile("C:\\QZ\\QZB.INI", "OPTION=KEPT?\r\nSIG=OLD.KWD\r\nSKIP=OLD\r\n\x1A");
  tm.run([&](Shell& sh) {
    setSkipList(sh, c.skips);
    writeIntegrityIni(sh, c.signatureName);
  });
  EXPECT_EQ(tm.readFile("C:\\QZ\\QZB.INI"), c.expectedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    ConfigFiles, IntegrityIniWrite,
    ::testing::Values(
        WriteCase{"DefaultNameAndNoSkipsIsCtrlZAlone", {}, "QZB.KWD", "\x1A"},
        WriteCase{"SkipsInOrderThenSig",
                  {"A.EXE", "", "C.COM", "", "E.SYS"},
                  "MY.KWD",
                  "SKIP=A.EXE\r\nSKIP=C.COM\r\nSKIP=E.SYS\r\nSIG=MY.KWD\r\n\x1A"},
        WriteCase{"DefaultNameIsNotWritten", {"ONLY.ONE"}, "QZB.KWD", "SKIP=ONLY.ONE\r\n\x1A"},
        WriteCase{"EmptyNameIsWritten", {}, "", "SIG=\r\n\x1A"}),
    [](const auto& p) { return std::string(p.param.name); });

// Empty slots are not written, so the entries from slots 0 and 2 come back in slots 0 and 1.
TEST(ConfigFiles, IntegrityIniRoundTrip) {
  TestMachine tm;
  tm.run([](Shell& sh) {
    setSkipList(sh, {"WIN386.SWP", "", "PAGEFILE.SYS", "", ""});
    writeIntegrityIni(sh, "NET.KWD");
    setSkipList(sh, {});
    EXPECT_EQ(readIntegrityIni(sh), "NET.KWD");
    EXPECT_EQ(skipListOf(sh), (SkipList{"WIN386.SWP", "PAGEFILE.SYS", "", "", ""}));
  });
}

// --- QZ.INI ---------------------------------------------------------------------------------

std::string record(std::uint8_t threshold) {
  // Eleven bytes, the threshold at offset 11, then four bytes: sixteen in all.
  std::string r = "ABCDEFGHIJK";
  r += static_cast<char>(threshold);
  r += "WXYZ";
  return r;
}

// The buffer is filled with 0x5A first, so a written file of zeros proves its bytes were not taken
// from a sector read before.
TEST(ConfigFiles, NewThresholdRecordIsZerosAroundTheThresholdAndReadOnly) {
  TestMachine tm;
  tm.run([](Shell& sh) {
    sh.st.iniPath = "C:\\QZ.INI";
    sh.st.sectorBuffer.fill(0x5A);  // a sector read before: must not leak into the file
    EXPECT_FALSE(readThresholdRecord(sh));
    EXPECT_FALSE(sh.st.iniFileSeen);
    EXPECT_EQ(sh.st.stealThresholdKb, 0);
    writeThresholdRecord(sh, 2);
    EXPECT_EQ(attrOf(sh, "C:\\QZ.INI") & kReadOnly, kReadOnly);
    EXPECT_EQ(sh.pc.runtime.ioResult(), 0);
  });
  EXPECT_EQ(tm.readFile("C:\\QZ.INI"), std::string(11, '\0') + '\x02' + std::string(4, '\0'));
}

// Reading a record that is not there sets the threshold to 0 even when it was 9, and does not
// create the file.
TEST(ConfigFiles, AbsentRecordGivesZeroAndCreatesNothing) {
  TestMachine tm;
  tm.run([](Shell& sh) {
    sh.st.iniPath = "C:\\QZ.INI";
    sh.st.stealThresholdKb = 9;
    EXPECT_FALSE(readThresholdRecord(sh));
    EXPECT_EQ(sh.st.stealThresholdKb, 0);
    EXPECT_EQ(sh.pc.runtime.ioResult(), 0);
  });
  EXPECT_FALSE(tm.exists("C:\\QZ.INI"));
}

// After the read the attribute is read-only alone (the hidden bit is gone), and the write keeps
// the other fifteen bytes, changing only offset 11.
TEST(ConfigFiles, ReadOnlyRecordIsReadAndRewrittenKeepingItsOtherBytes) {
  TestMachine tm;
  tm.writeFile("C:\\QZ\\QZ.INI", record(7));
  tm.run([](Shell& sh) {
    sh.st.iniPath = "C:\\QZ\\QZ.INI";
    ASSERT_EQ(sh.pc.dos.setAttr("C:\\QZ\\QZ.INI", kReadOnly | kHidden), 0);
    EXPECT_TRUE(readThresholdRecord(sh));
    EXPECT_TRUE(sh.st.iniFileSeen);
    EXPECT_EQ(sh.st.stealThresholdKb, 7);
    EXPECT_EQ(std::string(sh.st.sectorBuffer.begin(), sh.st.sectorBuffer.begin() + 16), record(7));
    EXPECT_EQ(attrOf(sh, "C:\\QZ\\QZ.INI"), kReadOnly) << "read-only once read";
    writeThresholdRecord(sh, 3);
    EXPECT_EQ(attrOf(sh, "C:\\QZ\\QZ.INI"), kReadOnly);
  });
  EXPECT_EQ(tm.readFile("C:\\QZ\\QZ.INI"), record(3));
}

// Only the first sixteen bytes count; the rewrite leaves a file of exactly sixteen bytes, without
// the trailing bytes.
TEST(ConfigFiles, LongerRecordIsReadAsItsFirstSixteenBytes) {
  TestMachine tm;
  tm.writeFile("C:\\QZ.INI", record(4) + "trailing bytes");
  tm.run([](Shell& sh) {
    sh.st.iniPath = "C:\\QZ.INI";
    EXPECT_TRUE(readThresholdRecord(sh));
    EXPECT_EQ(sh.st.stealThresholdKb, 4);
    writeThresholdRecord(sh, 5);
  });
  EXPECT_EQ(tm.readFile("C:\\QZ.INI"), record(5));
}

// A record shorter than sixteen bytes counts as zeros beyond its end.
TEST(ConfigFiles, ShortRecordReadsZerosBeyondItsEnd) {
  // Each case gives the file's content and the threshold the read must report.
  struct Case {
    std::string content;
    std::uint8_t threshold;
  };
  // "ABCDE" ends before offset 11, so it reads 0; the twelve-byte prefix of record(6) ends with
  // the threshold byte, so it reads 6; an empty file reads 0.
  for (const Case& c : {Case{"ABCDE", 0}, Case{record(6).substr(0, 12), 6}, Case{"", 0}}) {
    TestMachine tm;
    tm.writeFile("C:\\QZ.INI", c.content);
    tm.run([&](Shell& sh) {
      sh.st.iniPath = "C:\\QZ.INI";
      sh.st.sectorBuffer.fill(0x5A);
      EXPECT_TRUE(readThresholdRecord(sh));
      EXPECT_EQ(sh.st.stealThresholdKb, c.threshold) << c.content.size();
      writeThresholdRecord(sh, 1);
    });
    // The written file is the content padded with zeros to sixteen bytes with byte 11 set to 1;
    // for "ABCDE" that is the five letters, five zeros, 0x01 and four zeros.
    std::string expected = c.content + std::string(16 - c.content.size(), '\0');
    expected[11] = '\x01';
    EXPECT_EQ(tm.readFile("C:\\QZ.INI"), expected) << c.content.size();
  }
}

}  // namespace
}  // namespace qz::test
