// The machine description: every key read, and every bad file refused with the file, the
// line and the key named.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/machine_config.hpp"
#include "support/test_machine.hpp"

namespace qz::platform {
namespace {

// The second argument is the file the text came from. Relative paths (hd0.img, lowmem.bin, the
// drive paths) are resolved against that file's folder, and absolute paths are kept as written.
// Single-quoted strings keep their backslashes, and the lower-case drive key c is filed under 'C'.
TEST(MachineConfig, ReadsEveryKey) {
  test::TempDir dir;
  const auto file = dir.path() / "machine.toml";
  auto c = parseMachineConfig(R"(
[dos]
version = "2.11"
share = false
windows_enhanced = true
[dos.environment]
COMSPEC = 'A:\COMMAND.COM'
path = 'C:\DOS;C:\QZ'
[bios]
base_memory_kb = 639
model_byte = 0xFE
video = "mda"
rows = 43
cmos_disk_types = 0x00
low_memory = "lowmem.bin"
mouse = false
[disks]
hd0 = "hd0.img"
hd1 = "/images/hd1.img"
[drives]
A = { path = "A", floppy = true }
c = { path = "C" }
D = { path = "/srv/share", remote = true }
E = { path = "C/WORK", subst = true, size = "20M" }
F = { path = "F", size = 4096 }
[program]
path = 'c:\qz\qz.exe'
)",
                              file);
  // The "major.minor" string is packed as major * 100 + minor, so "2.11" gives 211.
  EXPECT_EQ(c.dosVersion(), 211);
  EXPECT_FALSE(c.share);
  EXPECT_TRUE(c.windowsEnhanced);
  EXPECT_EQ(c.env("COMSPEC"), "A:\\COMMAND.COM");
  // The environment is read back by name regardless of case: the key was written as path and is
  // read as PATH. A name that was never set gives an empty string.
  EXPECT_EQ(c.env("PATH"), "C:\\DOS;C:\\QZ");
  EXPECT_EQ(c.env("TEMP"), "");
  EXPECT_EQ(c.baseMemoryKb, 639);
  EXPECT_EQ(c.modelByte, 0xFE);
  EXPECT_EQ(c.video, Adapter::Mda);
  EXPECT_EQ(c.rows, 43);
  EXPECT_EQ(c.cmosDiskTypes, 0);
  // lowmem.bin is relative, so it is joined to the folder that holds machine.toml.
  EXPECT_EQ(*c.lowMemory, dir.path() / "lowmem.bin");
  EXPECT_FALSE(c.mouse);
  EXPECT_EQ(*c.hd0, dir.path() / "hd0.img");
  EXPECT_EQ(*c.hd1, "/images/hd1.img");
  ASSERT_EQ(c.drives.size(), 5u);
  EXPECT_TRUE(c.drives.at('A').floppy);
  EXPECT_EQ(c.drives.at('C').hostPath, dir.path() / "C");
  EXPECT_TRUE(c.drives.at('D').remote);
  EXPECT_TRUE(c.drives.at('E').subst);
  // With subst the path "C/WORK" is still resolved under the file's folder, giving dir/C/WORK.
  EXPECT_EQ(c.drives.at('E').hostPath, dir.path() / "C" / "WORK");
  // A size with an M suffix is in mebibytes: "20M" gives 20 × 1024 × 1024 = 20971520 bytes. A bare
  // integer such as F's 4096 is taken as bytes.
  EXPECT_EQ(*c.drives.at('E').size, 20u * 1024 * 1024);
  EXPECT_EQ(*c.drives.at('F').size, 4096u);
  // The program path is upper-cased, so 'c:\qz\qz.exe' becomes C:\QZ\QZ.EXE.
  EXPECT_EQ(*c.programPath, "C:\\QZ\\QZ.EXE");
}

// Drive C is required (see the noDriveC case), so this is the smallest file that is accepted.
// Every other key takes its default: DOS 6.22, SHARE on, 640 KB, VGA, 25 rows and the mouse
// present. The path only names the file; its text is passed directly.
TEST(MachineConfig, DefaultsForAMinimalFile) {
  auto c = parseMachineConfig("[drives]\nC = { path = \"C\" }\n", "/x/machine.toml");
  EXPECT_EQ(c.dosVersion(), 622);
  EXPECT_TRUE(c.share);
  EXPECT_EQ(c.baseMemoryKb, 640);
  EXPECT_EQ(c.video, Adapter::Vga);
  EXPECT_EQ(c.rows, 25);
  EXPECT_TRUE(c.mouse);
  EXPECT_FALSE(c.programPath.has_value());
  EXPECT_TRUE(c.environment.empty());
}

struct BadFile {
  const char* name;
  const char* text;
  // Positions are 1-based. A case without a position checks only the key and the message.
  const char* expected;  // part of the message: "line:column: key"
};

class BadMachineConfig : public ::testing::TestWithParam<BadFile> {};

// A parse that returns fails the test. A ConfigError must name the file first and then contain the
// expected fragment.
TEST_P(BadMachineConfig, IsRefusedWithFileLineAndKey) {
  const auto& c = GetParam();
  try {
    parseMachineConfig(c.text, "/m/machine.toml");
    FAIL() << "accepted";
  } catch (const ConfigError& e) {
    std::string msg = e.what();
    // rfind with start position 0 can only match at the very beginning, so this checks that the
    // message is prefixed by "path:".
    EXPECT_EQ(msg.rfind("/m/machine.toml:", 0), 0u) << msg;
    EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
  }
}

constexpr const char* kDriveC = "[drives]\nC = { path = \"C\" }\n";

// Positions point at the offending token. In unknownKey, "versoin = " is 10 characters, so the
// value begins at 4:11. In memoryTooBig the value of base_memory_kb begins at column 18. In
// syntax, column 5 is where the closing bracket of [dos is missing. Keys are reported with dots,
// as in drives.C.hidden. The lambda turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadMachineConfig,
    ::testing::Values(
        BadFile{"syntax", "[dos\nversion = 1\n", "1:5: syntax error"},
        BadFile{"unknownTable", "[drives]\nC = { path = \"C\" }\n[video]\nx = 1\n",
                "3:2: video: unknown key"},
        BadFile{"unknownKey", "[drives]\nC = { path = \"C\" }\n[dos]\nversoin = \"6.22\"\n",
                "4:11: dos.versoin: unknown key"},
        BadFile{"versionForm", "[drives]\nC = { path = \"C\" }\n[dos]\nversion = \"6\"\n",
                "dos.version: must be \"major.minor\""},
        BadFile{"versionType", "[drives]\nC = { path = \"C\" }\n[dos]\nversion = 6.22\n",
                "dos.version: must be a string"},
        BadFile{"memoryTooBig", "[drives]\nC = { path = \"C\" }\n[bios]\nbase_memory_kb = 641\n",
                "4:18: bios.base_memory_kb: must lie between 16 and 640"},
        BadFile{"video", "[drives]\nC = { path = \"C\" }\n[bios]\nvideo = \"hercules\"\n",
                "bios.video: must be"},
        BadFile{"rows", "[drives]\nC = { path = \"C\" }\n[bios]\nrows = 30\n",
                "bios.rows: must be 25, 43 or 50"},
        BadFile{"mouseType", "[drives]\nC = { path = \"C\" }\n[bios]\nmouse = \"yes\"\n",
                "bios.mouse: must be true or false"},
        BadFile{"driveLetter", "[drives]\nC = { path = \"C\" }\nCD = { path = \"X\" }\n",
                "3:1: drives.CD: a drive is named by one letter"},
        BadFile{"driveDigit", "[drives]\nC = { path = \"C\" }\n1 = { path = \"X\" }\n",
                "drives.1: a drive"},
        BadFile{"driveWithoutPath", "[drives]\nC = { floppy = true }\n", "drives.C: needs a path"},
        BadFile{"driveKey", "[drives]\nC = { path = \"C\", hidden = true }\n",
                "drives.C.hidden: unknown key"},
        BadFile{"size", "[drives]\nC = { path = \"C\", size = \"20X\" }\n",
                "drives.C.size: must be a number"},
        BadFile{"sizeBeyondRange", "[drives]\nC = { path = \"C\", size = \"999999999999G\" }\n",
                "drives.C.size: is too large"},
        BadFile{"noDriveC", "[drives]\nD = { path = \"D\" }\n",
                "drives.C: the machine needs a drive C"},
        BadFile{"programPath", "[drives]\nC = { path = \"C\" }\n[program]\npath = \"QZ.EXE\"\n",
                "program.path: must be a full DOS path"},
        BadFile{"programDrive", "[drives]\nC = { path = \"C\" }\n[program]\npath = 'F:\\QZ.EXE'\n",
                "program.path: names a drive that is not described"}),
    [](const auto& p) { return std::string(p.param.name); });

// loadMachineConfig reads from disk. A file that cannot be opened is still reported as a
// ConfigError whose message carries the path.
TEST(MachineConfig, MissingFileIsNamed) {
  try {
    loadMachineConfig("/nonexistent/machine.toml");
    FAIL();
  } catch (const ConfigError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/machine.toml"), std::string::npos);
  }
}

}  // namespace
}  // namespace qz::platform
