// QZX.EXE, MORVELAN.EXE and QZHELP.EXE as a user meets them: each program started on a
// pseudo-terminal of 80 x 25 with the environment the shell's child console gives it,
// answering keys typed on that terminal.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pty_session.hpp"
#include "support/host_file.hpp"
#include "support/test_machine.hpp"

namespace qz::tools::test {
namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders, then truncates and writes the bytes in binary mode, so
// writing the disk image a second time replaces it rather than appending.
void writeHost(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets a fresh temporary folder that stands for the machine: its C subfolder and the
// disk images live there, and each program runs with it as the working directory.
class ToolOnTerminal : public ::testing::Test {
 public:
  qz::test::TempDir dir;

  // Only C\QZ is created here; tests add their own files with writeHost. The base machine text has
  // drive A as a floppy, drive C, and a COMSPEC of C:\COMMAND.COM.
  void SetUp() override {
    fs::create_directories(dir.path() / "C" / "QZ");
    machine =
        "[dos]\nversion = \"6.22\"\n[dos.environment]\nCOMSPEC = 'C:\\COMMAND.COM'\n"
        "[drives]\nA = { path = \"A\", floppy = true }\nC = { path = \"C\" }\n";
  }
  // The child console's environment for a tool of C:\QZ with an argument text.
  std::vector<std::pair<std::string, std::string>> childEnv(const std::string& tool,
                                                            const std::string& tail) {
    // The machine text is written out on every call, so a test that appends to machine, such as a
    // [disks] section, must do so before building the environment.
    std::ofstream(dir.path() / "machine.toml") << machine;
    return {{"QZ_MACHINE", (dir.path() / "machine.toml").string()},
            {"QZ_DOS_CWD", "C:\\"},
            {"QZ_DOS_PROGRAM", "C:\\QZ\\" + tool},
            {"QZ_COMMAND_TAIL", tail}};
  }
  // QZ_BUILD_DIR comes from the build, and the tools are found there under their DOS names.
  fs::path exe(const std::string& tool) { return fs::path(QZ_BUILD_DIR) / tool; }
  std::string machine;
};

TEST_F(ToolOnTerminal, QzxAsksForTwoNamesComparesAndLeavesWithEsc) {
  // The ten-byte sample occurs at offsets 6 and 22 of PROG.COM, which is what the report check at
  // the end relies on.
  writeHost(dir.path() / "C" / "PROG.COM", "MZ....VIRUS-BODY......VIRUS-BODY....");
  writeHost(dir.path() / "C" / "VIR-CODE", "VIRUS-BODY");
  PtySession s(exe("QZX.EXE"), dir.path(), childEnv("QZX.EXE", ""));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor("\x1b[2J")) << s.output();  // the shell's screen is cleared first
  ASSERT_TRUE(s.waitFor("File to examine: ")) << s.output();
  s.send("PROG.COM\r");
  ASSERT_TRUE(s.waitFor("Compare it with (virus sample or other file): ")) << s.output();
  s.send("VIR-CODE\r");
  ASSERT_TRUE(s.waitFor("occurs 2 times in the first, at:")) << s.output();
  ASSERT_TRUE(s.waitFor("Report written to C:\\QZX.RPT.")) << s.output();
  ASSERT_TRUE(s.waitFor("File to examine: "));
  // Esc at the first prompt ends the program instead of being taken as a name.
  s.send("\x1b");
  ASSERT_TRUE(s.waitFor("QZX ended.")) << s.output();
  EXPECT_EQ(s.finish(), 0);
  // Offset 22 is 16h, so the second occurrence appears in the report as 00000016h (22).
  EXPECT_NE(qz::test::hostFileText(dir.path() / "C" / "QZX.RPT").find("00000016h (22)"),
            std::string::npos);
}

TEST_F(ToolOnTerminal, MorvelanBacksUpAndRestoresAfterYes) {
  // A disk image of two cylinders: master boot record and the active partition's boot record.
  std::string image(2 * 16 * 63 * 512, '\0');
  // The image is 2 × 16 × 63 × 512 = 1,032,192 bytes, zero apart from three bytes at the start and
  // the fields set below.
  image.replace(0, 3, "\xFA\x33\xC0");
  // Offset 0x1BE is the first partition entry. 0x80 marks it active, offset 4 holds its type,
  // offset 8 its first sector (63) and offset 12 its length of 100 sectors.
  image[0x1BE] = '\x80';
  image[0x1BE + 4] = 0x06;
  image[0x1BE + 8] = 63;
  image[0x1BE + 12] = 100;
  // Both records end in the 55h AAh signature at bytes 510 and 511.
  image[510] = 0x55;
  image[511] = '\xAA';
  // The active partition starts at sector 63, which is byte 63 × 512 = 32256; its boot record goes
  // there.
  image.replace(63 * 512, 11, "\xEB\x3C\x90MSDOS5.0");
  image[63 * 512 + 510] = 0x55;
  image[63 * 512 + 511] = '\xAA';
  writeHost(dir.path() / "hd0.img", image);
  // Appended before childEnv, so the machine file written there carries the disk.
  machine += "[disks]\nhd0 = \"hd0.img\"\n";

  PtySession s(exe("MORVELAN.EXE"), dir.path(), childEnv("MORVELAN.EXE", ""));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor("Your choice: ")) << s.output();
  s.send("b");
  ASSERT_TRUE(s.waitFor("to C:\\QZ\\MORVELAN.SAV.")) << s.output();
  ASSERT_TRUE(s.waitFor("Press a key for the menu, Esc to leave. "));
  s.send(" ");
  ASSERT_TRUE(s.waitFor("Your choice: "));

  // The host file is overwritten behind the running program with its first five bytes changed, so
  // the restore has something to undo.
  std::string infected = image;
  infected.replace(0, 5, "VIRUS");
  writeHost(dir.path() / "hd0.img", infected);
  s.send("r");
  ASSERT_TRUE(s.waitFor("(Y/N)? ")) << s.output();
  EXPECT_EQ(qz::test::hostFileText(dir.path() / "hd0.img"), infected);  // nothing before the answer
  s.send("y");
  ASSERT_TRUE(s.waitFor("was written back")) << s.output();
  ASSERT_TRUE(s.waitFor("Press a key for the menu, Esc to leave. "));
  s.send("\x1b");
  EXPECT_EQ(s.finish(), 0);
  // After the yes, the image again matches the one that was backed up, byte for byte.
  EXPECT_EQ(qz::test::hostFileText(dir.path() / "hd0.img"), image);
}

TEST_F(ToolOnTerminal, QzhelpShowsTheTopicPagesFollowsALinkAndLeaves) {
  std::string help = ".QZHELP 1\n.topic QZB\n.title The integrity checker\n";
  // Forty checker lines plus the See also line give the topic 41 lines.
  for (int i = 1; i <= 40; ++i) help += "Checker line " + std::to_string(i) + "\n";
  help += "See also {the comparer|QZX}.\n.topic QZX\n.title The comparer\nCompares.\n.end\n";
  writeHost(dir.path() / "C" / "QZ" / "QZHELP.H!", help);

  PtySession s(exe("QZHELP.EXE"), dir.path(),
               childEnv("QZHELP.EXE", "QZB/Q/P /M=C:\\QZ\\QZHELP.H!"));
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.waitFor(" The integrity checker ")) << s.output();
  ASSERT_TRUE(s.waitFor(" Lines 1-22 of 41 "));
  s.send("\x1b[6~");  // PgDn
  ASSERT_TRUE(s.waitFor(" Lines 20-41 of 41 ")) << s.output();
  // Tab followed by Enter follows the page's only link, {the comparer|QZX}, to the topic titled
  // The comparer.
  s.send("\t");
  s.send("\r");
  ASSERT_TRUE(s.waitFor(" The comparer ")) << s.output();
  s.send("\x1b");
  EXPECT_EQ(s.finish(), 0);
  // The terminal gets its cursor and line wrapping back.
  EXPECT_NE(s.output().rfind("\x1b[?7h\x1b[?25h"), std::string::npos);
}

TEST_F(ToolOnTerminal, QzbOnATerminalLaysOutItsScreenAndReleasesIt) {
  // The argument text names C:\DOS, which holds one small program for the checker to find.
  writeHost(dir.path() / "C" / "DOS" / "A.COM", "\xB4\x4C\xCD\x21 a small program");
  PtySession s(exe("QZB.EXE"), dir.path(), childEnv("QZB.EXE", " - C:\\DOS/S"));
  ASSERT_TRUE(s.started());
  // Cleared, the title in reverse video, the findings scrolling in rows 6 to 22.
  ASSERT_TRUE(s.waitFor("\x1b[2J")) << s.output();
  // The title shows the folder as C:\DOS\, with a trailing backslash added.
  ASSERT_TRUE(s.waitFor("\x1b[7m QZB integrity checker - Secure - C:\\DOS\\")) << s.output();
  ASSERT_TRUE(s.waitFor("\x1b[6;22r")) << s.output();
  ASSERT_TRUE(s.waitFor("Report: C:\\QZB.RPT")) << s.output();
  EXPECT_EQ(s.finish(), 0);
  // The scrolling rows are given back before the program ends.
  EXPECT_NE(s.output().rfind("\x1b[r"), std::string::npos);
  // Comparing the last positions of both strings proves the region reset comes after the report
  // line, not only somewhere in the output.
  EXPECT_GT(s.output().rfind("\x1b[r"), s.output().rfind("Report: C:\\QZB.RPT"));
}

}  // namespace
}  // namespace qz::tools::test
