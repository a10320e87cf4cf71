// The shared tool code: argument texts, keys from a terminal, report places, safe writes,
// QZB.INI, DOS name patterns.
#include <gtest/gtest.h>

#include <fstream>

#include "tool_fixture.hpp"
#include "tools/common/console_host.hpp"
#include "tools/common/dos_tree.hpp"
#include "tools/common/integrity_ini.hpp"
#include "tools/common/report_place.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/common/tool_args.hpp"

namespace qz::tools::test {
namespace {

// Each row is an argument text as the shell passes it, whether parsing succeeds, and the fields
// expected. A leading " - " sets subdirectory, the first switch is upper-cased into option, and
// later words are upper-cased into words.
TEST(ToolArgs, FormsTheShellBuilds) {
  struct Case {
    const char* text;
    bool ok;
    bool subdirectory;
    const char* path;
    const char* option;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {" - C:\\DOS/S", true, true, "C:\\DOS", "/S", {}},
      {" C:\\", true, false, "C:\\", "", {}},
      {" C:\\/r", true, false, "C:\\", "/R", {}},
      {" \\/M2", true, false, "\\", "/M2", {}},
      {"C:\\ DAILY", true, false, "C:\\", "", {"DAILY"}},
      {"C:\\ weekly", true, false, "C:\\", "", {"WEEKLY"}},
      {"", false, false, "", "", {}},
      {" - ", false, false, "", "", {}},
      {" /S", false, false, "", "", {}},
      {" C:\\/S/R", false, false, "", "", {}},
      {" C:\\/", false, false, "", "", {}},
      // A switch after a blank, as DOS tools take it.
      {"C:\\SAMPLES /S", true, false, "C:\\SAMPLES", "/S", {}},
      {" - C:\\DOS /m1", true, true, "C:\\DOS", "/M1", {}},
      // A second switch stays a word, which the tools refuse.
      {"C:\\ /S /R", true, false, "C:\\", "/S", {"/R"}},
      {"C:\\/S /R", true, false, "C:\\", "/S", {"/R"}},
      {"C:\\ /S/R", false, false, "", "", {}},
      // Options of other programs are never taken for a path.
      {"--all", false, false, "", "", {}},
      {"-r C:\\", false, false, "", "", {}},
  };
  for (const Case& c : cases) {
    const auto args = parseToolArgs(c.text);
    // A wrong success result ends the test at once. Rows that are expected to fail have no fields
    // to compare.
    ASSERT_EQ(args.has_value(), c.ok) << c.text;
    if (!args) continue;
    EXPECT_EQ(args->subdirectory, c.subdirectory) << c.text;
    EXPECT_EQ(args->path, c.path) << c.text;
    EXPECT_EQ(args->option, c.option) << c.text;
    EXPECT_EQ(args->words, c.words) << c.text;
  }
}

// Each row feeds one byte string and expects one 16-bit key word per key. The plain flag is for
// input read from a file, where CR LF gives a single Enter.
TEST(KeyDecoder, TerminalBytesBecomeBiosKeyWords) {
  struct Case {
    std::string bytes;
    bool plain;
    std::vector<std::uint16_t> keys;
  };
  const Case cases[] = {
      {"yN", false, {0x1579, 0x314E}},
      {"\r", false, {0x1C0D}},
      {"\x1b", false, {0x011B}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", false, {0x4800, 0x5000, 0x4D00, 0x4B00}},
      {"\x1bOP\x1b[5~\x1b[6~\x1b[1;5H", false, {0x3B00, 0x4900, 0x5100, 0x7700}},
      {"\x7f\t", false, {0x0E08, 0x0F09}},
      {"\x1bx", false, {0x2D00}},                           // Alt+X
      {"\xc3\xa9", false, {0x0082}},                        // é is 82h in code page 437
      {"abc\r\n", true, {0x1E61, 0x3062, 0x2E63, 0x1C0D}},  // a file: CR LF is one Enter
      {"\x03", false, {0x2E03}},                            // Ctrl+C
  };
  for (const Case& c : cases) {
    KeyDecoder d(c.plain);
    d.feed(c.bytes);
    // With true, a lone ESC at the end of the input comes out as the Escape key, as the "\x1b" row
    // shows.
    EXPECT_EQ(d.take(true), c.keys) << c.bytes;
  }
}

// Bytes of an unfinished escape sequence or UTF-8 character are kept between feed calls.
// take(false) returns only the keys completed so far.
TEST(KeyDecoder, SequenceSplitAcrossReadsWaitsForItsEnd) {
  KeyDecoder d(false);
  d.feed("\x1b[");
  EXPECT_TRUE(d.take(false).empty());
  d.feed("A\xc3");
  EXPECT_EQ(d.take(false), std::vector<std::uint16_t>{0x4800});
  d.feed("\xa9");
  EXPECT_EQ(d.take(false), std::vector<std::uint16_t>{0x0082});
}

class ReportPlace : public ToolFixture {};

TEST_F(ReportPlace, RootOfAnOrdinaryDriveElseTheHomeDirectory) {
  // D is remote and E is a substituted drive. Only C and the ordinary F get their own root; D, E
  // and Q, which is not configured, fall back to the home directory.
  tm.addDrive('D').remote = true;
  tm.addDrive('E').subst = true;
  tm.addDrive('F');
  auto& pc = tm.pc();
  EXPECT_EQ(reportDirectory(pc, 'c', kQzbPath), "C:\\");
  EXPECT_EQ(reportDirectory(pc, 'F', kQzbPath), "F:\\");
  // No active partition and COMSPEC on C: the program's own directory is home.
  EXPECT_EQ(reportDirectory(pc, 'D', kQzbPath), "C:\\QZ\\");
  EXPECT_EQ(reportDirectory(pc, 'E', kQzbPath), "C:\\QZ\\");
  EXPECT_EQ(reportDirectory(pc, 'Q', kQzbPath), "C:\\QZ\\");
}

TEST_F(ReportPlace, HomeDirectoryFollowsComspecAndTheActivePartition) {
  // A master boot record with the signature and an entry marked active.
  std::string mbr(512, '\0');
  // Partition entries start at 0x1BE and are 16 bytes each, so this marks the second entry active.
  // The expected true therefore needs entries after the first to be examined.
  mbr[0x1CE] = '\x80';
  mbr[510] = '\x55';
  mbr[511] = '\xAA';
  const auto image = tm.root() / "hd0.img";
  std::ofstream(image, std::ios::binary)
      .write(mbr.data(), static_cast<std::streamsize>(mbr.size()));
  tm.config.hd0 = image;
  auto& pc = tm.pc();
  EXPECT_TRUE(firstDiskHasActivePartition(pc));
  // With an active partition, home is the root of C: rather than the program's directory C:\QZ\.
  EXPECT_EQ(homeDirectory(pc, kQzbPath), "C:\\");
}

TEST_F(ReportPlace, HomeIsDriveAWhenComspecIsThereOrUnset) {
  struct Case {
    const char* comspec;
    const char* home;
  };
  for (const Case c : {Case{"A:\\COMMAND.COM", "A:\\"}, Case{"", "A:\\"},
                       Case{"b:\\command.com", "A:\\"}, Case{"D:\\COMMAND.COM", "C:\\QZ\\"}}) {
    // A fresh machine is configured for each row before pc() is called, so no row's environment
    // reaches the next.
    qz::test::TestMachine m;
    m.config.environment = {{"COMSPEC", c.comspec}};
    EXPECT_EQ(homeDirectory(m.pc(), kQzbPath), c.home) << c.comspec;
  }
}

TEST_F(ReportPlace, MbrWithoutSignatureOrActiveEntryIsNoPartition) {
  std::string mbr(512, '\0');
  // The first entry is active but bytes 510 and 511 stay zero, so the missing signature alone
  // decides.
  mbr[0x1BE] = '\x80';  // active, but no boot signature
  const auto image = tm.root() / "hd0.img";
  std::ofstream(image, std::ios::binary)
      .write(mbr.data(), static_cast<std::streamsize>(mbr.size()));
  tm.config.hd0 = image;
  EXPECT_FALSE(firstDiskHasActivePartition(tm.pc()));
}

class SafeWrite : public ToolFixture {};

// The replaced file keeps its read-only attribute and takes the given date and time. It is the
// only file left in the directory.
TEST_F(SafeWrite, ReplacesAFileAndLeavesNoTemporaryFiles) {
  put("C:\\W\\OLD.TXT", "old content");
  auto& dos = tm.pc().dos;
  dos.setAttr("C:\\W\\OLD.TXT", platform::dos_attr::kReadOnly);
  // Zero means success. The stamp's date and time words are read back through the directory
  // listing.
  ASSERT_EQ(writeFileSafely(dos, "C:\\W\\OLD.TXT", "new", FileStamp{0x5021, 0x6000, 1}), 0);
  EXPECT_EQ(file("C:\\W\\OLD.TXT"), "new");
  std::uint8_t attr = 0;
  ASSERT_EQ(dos.getAttr("C:\\W\\OLD.TXT", attr), 0);
  EXPECT_EQ(attr & platform::dos_attr::kReadOnly, platform::dos_attr::kReadOnly);
  const DirListing listing = listDirectory(dos, "C:\\W");
  ASSERT_EQ(listing.files.size(), 1u);
  EXPECT_EQ(listing.files[0].date(), 0x5021);
  EXPECT_EQ(listing.files[0].time(), 0x6000);
}

TEST_F(SafeWrite, AFailedWriteKeepsTheOldFile) {
  // On a 4096-byte drive the 100,000-byte content cannot be written. The call must report failure,
  // and the old content and file count must stay as they were.
  tm.config.drives['C'].size = 4096;  // a small disk: the new content does not fit
  put("C:\\W\\KEEP.TXT", "the old report");
  auto& dos = tm.pc().dos;
  EXPECT_NE(writeFileSafely(dos, "C:\\W\\KEEP.TXT", std::string(100000, 'x')), 0);
  EXPECT_EQ(file("C:\\W\\KEEP.TXT"), "the old report");
  EXPECT_EQ(listDirectory(dos, "C:\\W").files.size(), 1u);
}

TEST_F(SafeWrite, AppendLineAddsToTheEndAndCreatesTheFile) {
  auto& dos = tm.pc().dos;
  ASSERT_EQ(appendLine(dos, "C:\\H.TXT", "one"), 0);
  // put rewrites the file as its text plus "two" and a Ctrl-Z. The next append must drop the
  // Ctrl-Z and end the open line, as the expected text shows.
  put("C:\\H.TXT", file("C:\\H.TXT") + "two\x1A");  // a Ctrl-Z end and no final line end
  ASSERT_EQ(appendLine(dos, "C:\\H.TXT", "three"), 0);
  EXPECT_EQ(file("C:\\H.TXT"), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(ToolFixture, IntegrityIniIsReadAsTheShellReadsIt) {
  // The text has a comment line, blanks around '=', mixed-case keys and two SIG lines, of which
  // the last wins. It also has a SKIP value cut to 12 characters and a line after Ctrl-Z that is
  // never read.
  put("C:\\QZ\\QZB.INI",
      "; options\r\nsig  =  mysigs.kwd\r\nSKIP=TEMP\r\nSKIP = *.OVL\r\nSKIP=AVERYLONGNAME.EXE\r\n"
      "SIG=SECOND.KWD\r\n\x1ASKIP=AFTER.END\r\n");
  const IntegrityOptions o = readIntegrityOptions(tm.pc().dos, kQzbPath);
  EXPECT_EQ(o.signatureName, "SECOND.KWD");
  EXPECT_EQ(o.skip, (std::vector<std::string>{"TEMP", "*.OVL", "AVERYLONGNAM"}));
  // Skip entries match without regard to case, and a "*.OVL" entry matches by extension.
  EXPECT_TRUE(isSkipped(o, "temp"));
  EXPECT_TRUE(isSkipped(o, "GAME.OVL"));
  EXPECT_FALSE(isSkipped(o, "GAME.OVR"));
  // Without the file, or with "SIG=" alone, the default name holds.
  put("C:\\QZ\\QZB.INI", "SIG=\r\n");
  EXPECT_EQ(readIntegrityOptions(tm.pc().dos, kQzbPath).signatureName, "QZB.KWD");
  // QZB.INI is looked for beside the given program path, so a program in C:\ELSE finds none and
  // keeps the default.
  EXPECT_EQ(readIntegrityOptions(tm.pc().dos, "C:\\ELSE\\QZB.EXE").signatureName, "QZB.KWD");
  // A name that is a path or a pattern would send the tools' writes elsewhere: not used.
  for (const char* bad : {"..\\AUTOEXEC.BAT", "C:\\X.KWD", "*.KWD", "TOOLONGNAME.KWD", "A.B.C"}) {
    put("C:\\QZ\\QZB.INI", std::string("SIG=") + bad + "\r\n");
    const IntegrityOptions o2 = readIntegrityOptions(tm.pc().dos, kQzbPath);
    EXPECT_EQ(o2.signatureName, "QZB.KWD") << bad;
    EXPECT_EQ(o2.rejectedSignatureName, bad) << bad;
  }
}

TEST(DosPattern, WildcardsMatchNameAndExtensionApart) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"FOO.EXE", "*.EXE", true},   {"FOO.EXE", "*.*", true},       {"FOO", "*.*", true},
      {"FOO", "*", true},           {"FOO.EXE", "F?O.EXE", true},   {"FO.EXE", "F??.EXE", true},
      {"FOO.EXE", "FOO", false},    {"FOO.EXE", "FOO.*", true},     {"FOO.COM", "*.EXE", false},
      {"foo.exe", "FOO.EXE", true}, {"FOOL.EXE", "FOO.EXE", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchesDosPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
  }
}

}  // namespace
}  // namespace qz::tools::test
