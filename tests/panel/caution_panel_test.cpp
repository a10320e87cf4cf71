/*
 * Draws the caution panel with drawCautionPanel on a machine from bringUpPanelShell and reads back
 * screen cells, the QZ.INI record and state flags. Three parameterised suites each vary one input:
 * base memory against the stored threshold and the Y/N question, the AUTOEXEC.BAT line that sets
 * the integrity-test frequency, and which warning ends up on row 20. Files and keys are arranged
 * before tm.run, since the panel reads them while it draws. Single tests pin the frame, labels,
 * colours, shadow, question text, default signature name and monochrome colours.
 */
#include "panel/caution_panel.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "panel_fixture.hpp"
#include "ui/input.hpp"

namespace qz::test {
namespace {

using platform::dos_attr::kReadOnly;

// A stored record with recognisable bytes around the threshold.
std::string storedRecord(std::uint8_t threshold) {
  // Sixteen bytes: an 11-byte header, the threshold at offset 11 and four marker bytes, so a
  // rewritten record shows whether only offset 11 changed.
  std::string r = "QZ-SETTINGS";
  r += static_cast<char>(threshold);
  r += "\x01\x02\x03\x04";
  return r;
}
std::string newRecord(std::uint8_t threshold) {
  // Same length and threshold offset with every other byte zero, the form expected when the panel
  // creates the record.
  return std::string(11, '\0') + static_cast<char>(threshold) + std::string(4, '\0');
}

constexpr std::uint8_t kLowMemoryAttr = 0xF0;  // black on white
constexpr std::uint8_t kValueAttr = 0x30;      // black on the panel's cyan
constexpr std::uint8_t kPanelFillAttr = 0x3B;  // the box as the frame left it
// Both are 19 wide, the width row 20 is read at from column 47.
const std::string kLowMemory = "    Low Memory!    ";
const std::string kBlank19(19, ' ');

struct MemoryCase {
  const char* name;
  std::uint16_t baseKb;
  std::optional<std::uint8_t> stored;  // QZ.INI with this threshold, or none
  // Drive of homeDir, where QZ.INI is kept; 'A' is the floppy case, which takes a shortfall
  // without asking.
  char homeDrive;
  std::optional<char> answer;  // the key that answers the question, or no question expected
  // Expected texts of rows 9 and 11, the values under the memory-stealing and DOS-memory labels,
  // read from column 45, and of row 20 read from column 47.
  std::string row9, row11, row20;
  std::uint8_t row20Attr;
  std::optional<std::string> fileAfter;  // QZ.INI bytes afterwards, or absent
};

// Lets gtest name a failing case by its name rather than by its bytes.
void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class PanelMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(PanelMemory, RowsAndThresholdRecord) {
  const MemoryCase& c = GetParam();
  TestMachine tm;
  tm.config.baseMemoryKb = c.baseKb;
  if (c.stored) tm.writeFile("C:\\QZ.INI", storedRecord(*c.stored));
  Shell& sh = bringUpPanelShell(tm);
  // Set after bring-up so these are the paths the panel sees.
  sh.st.homeDir = std::string(1, c.homeDrive) + ":\\";
  sh.st.iniPath = sh.st.homeDir + "QZ.INI";
  // A key is queued only when a question is expected; the two checks below then tell an unexpected
  // question from one that was never asked.
  if (c.answer) tm.key(keyFor(*c.answer));

  auto r = tm.run([](Shell& s) { drawCautionPanel(s); });

  EXPECT_FALSE(r.scriptExhausted) << "asked although no question was expected";
  EXPECT_TRUE(tm.scriptDone()) << "the expected question was not asked";
  // Depth 0: any question box was closed again.
  EXPECT_EQ(sh.tk.windowDepth, 0);
  EXPECT_EQ(rtrim(tm.textAt(45, 9, 25)), rtrim(c.row9));
  EXPECT_EQ(rtrim(tm.textAt(45, 11, 25)), rtrim(c.row11));
  EXPECT_EQ(tm.textAt(47, 20, 19), c.row20);
  EXPECT_EQ(tm.attrAt(47, 20), c.row20Attr);
  EXPECT_EQ(tm.attrAt(45, 9), kValueAttr);
  EXPECT_EQ(tm.attrAt(45, 11), kValueAttr);
  if (c.fileAfter) {
    const std::string path = sh.st.iniPath.str();
    EXPECT_EQ(tm.readFile(path), *c.fileAfter);
    std::uint8_t attr = 0;
    ASSERT_EQ(sh.pc.dos.getAttr(path, attr), 0);
    // A written record is also left with the read-only attribute.
    EXPECT_EQ(attr & kReadOnly, kReadOnly);
  } else {
    EXPECT_FALSE(tm.exists("C:\\QZ.INI"));
  }
}

// E.g. Missing2BeyondThreshold1No: 638 KB is 2 short of 640, more than the stored 1, so the
// question comes; 'N' keeps the record at 1, shows 0 as the setting and 2 missing with Low
// Memory!. Answering 'Y' or Enter stores the shortfall instead, while 512 KB, a multiple of 64,
// raises no question and leaves the stored 5 in place.
INSTANTIATE_TEST_SUITE_P(
    CautionPanel, PanelMemory,
    ::testing::Values(
        MemoryCase{"Full640NoRecord", 640, std::nullopt, 'C', std::nullopt,
                   "Set at 0 Kbyte from max.", "640 Kbytes.", kBlank19, kPanelFillAttr,
                   std::nullopt},
        MemoryCase{"Missing1WithinThreshold1", 639, 1, 'C', std::nullopt,
                   "Set at 1 Kbyte from max.", "639 Kbytes.", kBlank19, kPanelFillAttr,
                   storedRecord(1)},
        MemoryCase{"Missing2BeyondThreshold1Yes", 638, 1, 'C', 'Y', "Set at 2 Kbyte from max.",
                   "638 Kbytes.", kBlank19, kValueAttr, storedRecord(2)},
        MemoryCase{"Missing2BeyondThreshold1No", 638, 1, 'C', 'N', "Set at 0 Kbyte from max.",
                   "2 Kbyte(s) missing!", kLowMemory, kLowMemoryAttr, storedRecord(1)},
        MemoryCase{"MultipleOf64NeverWarns", 512, 5, 'C', std::nullopt, "Set at 5 Kbyte from max.",
                   "512 Kbytes.", kBlank19, kPanelFillAttr, storedRecord(5)},
        MemoryCase{"ThresholdAbove640IsReset", 640, 2, 'C', std::nullopt,
                   "Set at 0 Kbyte from max.", "640 Kbytes.", kBlank19, kPanelFillAttr,
                   storedRecord(2)},
        MemoryCase{"NoRecordYesCreatesIt", 639, std::nullopt, 'C', 'Y', "Set at 1 Kbyte from max.",
                   "639 Kbytes.", kBlank19, kValueAttr, newRecord(1)},
        MemoryCase{"NoRecordEnterCreatesIt", 639, std::nullopt, 'C', '\r',
                   "Set at 1 Kbyte from max.", "639 Kbytes.", kBlank19, kValueAttr, newRecord(1)},
        MemoryCase{"NoRecordNoLeavesWarning", 639, std::nullopt, 'C', 'N',
                   "Set at 0 Kbyte from max.", "1 Kbyte(s) missing!", kLowMemory, kLowMemoryAttr,
                   std::nullopt},
        MemoryCase{"NoRecordEscLeavesWarning", 639, std::nullopt, 'C', '\x1b',
                   "Set at 0 Kbyte from max.", "1 Kbyte(s) missing!", kLowMemory, kLowMemoryAttr,
                   std::nullopt},
        MemoryCase{"HomeOnFloppyAcceptsOneWithoutAsking", 639, std::nullopt, 'A', std::nullopt,
                   "Reset to 0 Kbyte.", "1 Kbyte(s) missing!", kLowMemory, kLowMemoryAttr,
                   std::nullopt},
        // The routine runs twice: first because 639 + 3 exceeds 640 (1 is below 3, written
        // without asking), then because the panel goes on with 0 and finds 1 missing.
        MemoryCase{"RunsTwiceYes", 639, 3, 'C', 'Y', "Set at 1 Kbyte from max.", "639 Kbytes.",
                   kBlank19, kValueAttr, storedRecord(1)},
        MemoryCase{"RunsTwiceNo", 639, 3, 'C', 'N', "Set at 0 Kbyte from max.",
                   "1 Kbyte(s) missing!", kLowMemory, kLowMemoryAttr, storedRecord(1)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CautionPanel, ThresholdQuestionText) {
  TestMachine tm;
  tm.config.baseMemoryKb = 600;  // 40 KB short of 640
  Shell& sh = bringUpPanelShell(tm);
  auto r = tm.run([](Shell& s) { drawCautionPanel(s); });
  // With no key queued the panel is left waiting at the question, so its box is still open when
  // the screen is read.
  ASSERT_TRUE(r.scriptExhausted) << "the panel waits for the answer";
  // The number asked is the shortfall: 640 − 600 = 40.
  EXPECT_NE(tm.rowText(18).find("Confirm setting memory stealing threshold to 40 Kbytes. (Y/N)?"),
            std::string::npos)
      << tm.rowText(18);
  // Rows 9 and 11 already show the reset text and the shortfall while the question waits.
  EXPECT_EQ(rtrim(tm.textAt(45, 9, 25)), "Reset to 0 Kbyte.");
  EXPECT_EQ(tm.textAt(45, 11, 20), "40 Kbyte(s) missing!");
  EXPECT_EQ(sh.tk.windowDepth, 1);
}

TEST(CautionPanel, LayoutTextsAndColours) {
  TestMachine tm;
  // VERYLONGNAME is exactly 12 characters, so the cut falls just before ".KWD", unlike the default
  // QZB.KWD, which is shown whole.
  tm.writeFile("C:\\QZ\\QZB.INI", "SIG=VERYLONGNAME.KWD\r\n");
  Shell& sh = bringUpPanelShell(tm);
  // Every cell is first set to '.' in 0x1F, so cells the panel leaves alone can be told from those
  // it wrote, as the shadow checks need.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) sh.pc.video.put(col, row, '.', 0x1F);
  auto r = tm.run([](Shell& s) { drawCautionPanel(s); });
  ASSERT_FALSE(r.scriptExhausted);

  std::string line;
  // 28 lines, two corners and a blank margin each side: 32 cells, columns 40 to 71.
  for (int i = 0; i < 28; ++i) line += "─";
  EXPECT_EQ(tm.textAt(40, 5, 32), " ┌" + line + "┐ ");
  EXPECT_EQ(tm.textAt(40, 21, 32), " └" + line + "┘ ");
  // Side bars stand at columns 41 and 70; the margin at 40 shares their 0x3B.
  EXPECT_EQ(tm.textAt(41, 12, 1), "│");
  EXPECT_EQ(tm.textAt(70, 12, 1), "│");
  EXPECT_EQ(tm.attrAt(41, 12), 0x3B);
  EXPECT_EQ(tm.attrAt(40, 12), 0x3B);
  EXPECT_EQ(tm.textAt(49, 6, 15), " CAUTION PANEL ");
  EXPECT_EQ(tm.attrAt(49, 6), 0x7E);
  const std::pair<int, const char*> labels[] = {{8, "Memory Stealing Setting:"},
                                                {10, "Memory Reported by DOS:"},
                                                {12, "Signatures File Name:"},
                                                {14, "Available Space on Target:"},
                                                {16, "Integrity Test Frequency:"}};
  // Labels start at column 43 in 0x3F, their values two columns further right at 45 in 0x30.
  for (const auto& [row, text] : labels) {
    EXPECT_EQ(tm.textAt(43, row, static_cast<int>(std::string(text).size())), text);
    EXPECT_EQ(tm.attrAt(43, row), 0x3F) << row;
  }
  EXPECT_EQ(rtrim(tm.textAt(45, 13, 25)), "VERYLONGNAME") << "cut to 12 characters";
  EXPECT_EQ(sh.st.sigFileName.str(), "VERYLONGNAME");
  EXPECT_EQ(tm.attrAt(45, 13), 0x30);
  EXPECT_EQ(rtrim(tm.textAt(45, 15, 25)), "") << "free space is blank when drawn";
  EXPECT_EQ(tm.textAt(45, 17, 24), "Incomplete Installation!");
  EXPECT_EQ(tm.attrAt(45, 17), 0x30);
  // The shadow: two columns right of the box and one row below it, characters kept.
  EXPECT_EQ(tm.attrAt(72, 6), 0x07);
  EXPECT_EQ(tm.attrAt(73, 21), 0x07);
  EXPECT_EQ(tm.attrAt(43, 22), 0x07);
  EXPECT_EQ(tm.attrAt(74, 12), 0x1F) << "unchanged beyond the shadow";
  EXPECT_EQ(tm.attrAt(42, 22), 0x1F);
  EXPECT_EQ(tm.textAt(72, 6, 1), ".");
}

TEST(CautionPanel, DefaultSignatureNameWithoutIntegrityIni) {
  TestMachine tm;
  Shell& sh = bringUpPanelShell(tm);
  tm.run([](Shell& s) { drawCautionPanel(s); });
  // Without QZ\QZB.INI the name falls back to QZB.KWD, both on screen and in sigFileName.
  EXPECT_EQ(rtrim(tm.textAt(45, 13, 25)), "QZB.KWD");
  EXPECT_EQ(sh.st.sigFileName.str(), "QZB.KWD");
}

struct FrequencyCase {
  const char* name;
  // AUTOEXEC.BAT contents, or none to leave the file absent.
  std::optional<std::string> autoexec;
  std::string expected;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) {
  *os << c.name;
}

class Frequency : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(Frequency, FromAutoexec) {
  const FrequencyCase& c = GetParam();
  TestMachine tm;
  if (c.autoexec) tm.writeFile("C:\\AUTOEXEC.BAT", *c.autoexec);
  Shell& sh = bringUpPanelShell(tm);
  tm.run([](Shell& s) { drawCautionPanel(s); });
  EXPECT_EQ(rtrim(tm.textAt(45, 17, 25)), c.expected);
  // copyStopped is set exactly when a frequency was found, that is when row 17 holds anything but
  // the incomplete-installation text.
  EXPECT_EQ(sh.st.copyStopped, c.expected != "Incomplete Installation!");
}

// A line without QZB is ignored even when it says DAILY, and one with QZB but neither word is
// passed over; words match in any case, DAILY is tested before WEEKLY on the same line, the first
// deciding line wins, nothing after Ctrl+Z counts, and the last line needs no CR LF. E.g. "QZB
// WEEKLY DAILY" gives "Daily.".
INSTANTIATE_TEST_SUITE_P(
    CautionPanel, Frequency,
    ::testing::Values(
        FrequencyCase{"NoAutoexec", std::nullopt, "Incomplete Installation!"},
        FrequencyCase{"DailyAnyCase", "@echo off\r\nc:\\qz\\qzb.exe c: /Daily\r\n", "Daily."},
        FrequencyCase{"Weekly", "PATH C:\\DOS\r\nC:\\QZ\\QZB C:\\ WEEKLY\r\n", "Weekly."},
        FrequencyCase{"QzbWithoutEitherWordIsPassedOver",
                      "C:\\QZ\\QZB C:\\\r\nC:\\QZ\\QZB /WEEKLY\r\n", "Weekly."},
        FrequencyCase{"DailyWithoutQzbIsIgnored", "ECHO DAILY BACKUP\r\nREM nothing else\r\n",
                      "Incomplete Installation!"},
        FrequencyCase{"DailyTestedFirstOnALine", "QZB WEEKLY DAILY\r\n", "Daily."},
        FrequencyCase{"FirstDecidingLineWins", "QZB WEEKLY\r\nQZB DAILY\r\n", "Weekly."},
        FrequencyCase{"AfterCtrlZNothingCounts", "REM\r\n\x1AQZB DAILY\r\n",
                      "Incomplete Installation!"},
        FrequencyCase{"LastLineWithoutLineEnd", "REM\r\nqzb daily", "Daily."}),
    [](const auto& p) { return std::string(p.param.name); });

struct WarningCase {
  const char* name;
  std::uint8_t major, minor;
  std::uint16_t baseKb;
  // dir2 and v1963 plant those patterns in the low-memory image; windows sets windowsEnhanced.
  bool dir2, v1963, windows;
  std::string row20;  // columns 45 to 67
  // Attribute of column 47, inside the centred text; 0x3B means row 20 was left as the frame drew
  // it.
  std::uint8_t attrAt47;
  bool alarm;
};

void PrintTo(const WarningCase& c, std::ostream* os) {
  *os << c.name;
}

class Row20 : public ::testing::TestWithParam<WarningCase> {};

// Resident viruses planted through the machine description's low-memory image.
TEST_P(Row20, LastWarningWins) {
  const WarningCase& c = GetParam();
  TestMachine tm;
  tm.config.dosMajor = c.major;
  tm.config.dosMinor = c.minor;
  tm.config.baseMemoryKb = c.baseKb;
  tm.config.windowsEnhanced = c.windows;
  // The machine takes its low memory from a file: a zeroed image kLowMemoryBytes long with the
  // resident forms written in.
  std::string image(platform::Bios::kLowMemoryBytes, '\0');
  auto put = [&](std::size_t at, const VirusPattern& p) {
    for (std::size_t i = 0; i < 5; ++i) image[at + i] = static_cast<char>(residentBytes(p)[i]);
  };
  // 12345h lies in block 1; 2FFF0h lies in block 2 below its last searched offset 2FFF7h.
  if (c.dir2) put(0x12345, kDir2Pattern);
  if (c.v1963) put(0x2FFF0, kVirus1963Pattern);
  {
    std::ofstream out(tm.root() / "lowmem.bin", std::ios::binary);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
  }
  tm.config.lowMemory = tm.root() / "lowmem.bin";
  Shell& sh = bringUpPanelShell(tm);
  // Without QZ.INI any size that is not a multiple of 64 KB raises the threshold question, e.g.
  // 639; 'N' answers it and keeps the low-memory warning, while 640, ten times 64, asks nothing.
  if (c.baseKb % 64 != 0) tm.key(keyFor('N'));

  auto r = tm.run([](Shell& s) { drawCautionPanel(s); });
  ASSERT_FALSE(r.scriptExhausted);
  EXPECT_EQ(tm.textAt(45, 20, 23), c.row20);
  EXPECT_EQ(tm.attrAt(47, 20), c.attrAt47);
  // The alarm and memVirusShown go with a virus being shown; the Windows note sets neither.
  EXPECT_EQ(sh.st.virusAlarm, c.alarm);
  EXPECT_EQ(sh.st.memVirusShown, c.alarm);
}

const std::string kPanelSpaces2 = "  ";

// Row 20 keeps whichever warning is written last: a virus replaces Low Memory! and the Windows
// note, the Windows note replaces Low Memory!, DIR-2 counts only below DOS 5, and with both
// viruses planted under DOS 3.30 the DIR-2 text is what remains.
INSTANTIATE_TEST_SUITE_P(
    CautionPanel, Row20,
    ::testing::Values(
        WarningCase{"Clean", 6, 22, 640, false, false, false, std::string(23, ' '), 0x3B, false},
        WarningCase{"Dir2UnderDos4", 4, 0, 640, true, false, false,
                    kPanelSpaces2 + " DIR-2 in memory ! " + kPanelSpaces2, 0xF0, true},
        WarningCase{"Dir2IgnoredUnderDos5", 5, 0, 640, true, false, false, std::string(23, ' '),
                    0x3B, false},
        WarningCase{"V1963UnderDos6", 6, 22, 640, false, true, false,
                    kPanelSpaces2 + "  1963 in memory!  " + kPanelSpaces2, 0xF0, true},
        WarningCase{"Dir2ReportedBefore1963", 3, 30, 640, true, true, false,
                    kPanelSpaces2 + " DIR-2 in memory ! " + kPanelSpaces2, 0xF0, true},
        WarningCase{"VirusReplacesLowMemory", 6, 22, 639, false, true, false,
                    kPanelSpaces2 + "  1963 in memory!  " + kPanelSpaces2, 0xF0, true},
        WarningCase{"VirusSuppressesWindowsNote", 6, 22, 640, false, true, true,
                    kPanelSpaces2 + "  1963 in memory!  " + kPanelSpaces2, 0xF0, true},
        WarningCase{"WindowsNote", 6, 22, 640, false, false, true, " Glazeon Detection OFF ", 0x7E,
                    false},
        WarningCase{"WindowsNoteOverLowMemory", 6, 22, 639, false, false, true,
                    " Glazeon Detection OFF ", 0x7E, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CautionPanel, MonochromeKeepsTheWindowsNoteColour) {
  TestMachine tm;
  tm.config.video = platform::Adapter::Mda;
  tm.config.windowsEnhanced = true;
  Shell& sh = bringUpPanelShell(tm);
  tm.run([](Shell& s) { drawCautionPanel(s); });
  // The Windows note's text and its 0x7E attribute are the same as in colour.
  EXPECT_EQ(tm.textAt(45, 20, 23), " Glazeon Detection OFF ");
  EXPECT_EQ(tm.attrAt(45, 20), 0x7E);
  // Values are black on the panel background, grey in mode 7.
  EXPECT_EQ(tm.attrAt(45, 9), 0x70);
  EXPECT_EQ(sh.st.elementColours.panelText.bg, 7);
}

}  // namespace
}  // namespace qz::test
