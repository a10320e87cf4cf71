// Drives given for one run (--drive X=PATH,...): how the text is read, what it adds to or
// replaces in the machine description, which drive holds a host folder, and a read-only
// drive that refuses every change as a write-protected diskette does.

#include <gtest/gtest.h>

#include <filesystem>

#include "dos_fixture.hpp"
#include "platform/dos.hpp"
#include "platform/dos_types.hpp"
#include "platform/machine_config.hpp"
#include "support/test_machine.hpp"

namespace qz::platform {
namespace {

namespace fs = std::filesystem;

// Letters are upper-cased, relative folders resolve against dir, and a trailing slash is dropped.
// size accepts a plain number or an M suffix meaning 1024 * 1024. In the A case the folder does
// not exist yet is accepted for a floppy. The G case expects "b" to stay part of the folder name
// because it is no key.
TEST(DriveOption, LetterFolderAndKeys) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "work" / "a,b");
  struct Case {
    std::string spec;
    char letter;
    fs::path folder;
    bool floppy, remote, subst, readOnly;
    std::optional<std::uint64_t> size;
  } cases[] = {
      {"d=work", 'D', dir.path() / "work", false, false, false, false, std::nullopt},
      {"D=" + (dir.path() / "work").string() + "/", 'D', dir.path() / "work", false, false, false,
       false, std::nullopt},
      {"A=diskette,floppy", 'A', dir.path() / "diskette", true, false, false, false, std::nullopt},
      {"E=work,remote,readonly", 'E', dir.path() / "work", false, true, false, true, std::nullopt},
      {"F=work,subst,size=20M", 'F', dir.path() / "work", false, false, true, false,
       20u * 1024 * 1024},
      {"G=work/a,b,size=4096", 'G', dir.path() / "work" / "a,b", false, false, false, false,
       4096u},  // a comma in the folder's name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    const DriveConfig d = parseDriveOption(c.spec, dir.path());
    EXPECT_EQ(d.letter, c.letter);
    EXPECT_EQ(d.hostPath, c.folder);
    EXPECT_EQ(d.floppy, c.floppy);
    EXPECT_EQ(d.remote, c.remote);
    EXPECT_EQ(d.subst, c.subst);
    EXPECT_EQ(d.readOnly, c.readOnly);
    EXPECT_EQ(d.size, c.size);
  }
}

// Every message must start with "--drive <spec>: " and contain its reason. A missing folder is
// refused here, unlike the floppy case above.
TEST(DriveOption, BadTextIsRefusedWithTheReason) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "work");
  const std::pair<std::string, std::string> cases[] = {
      {"", "must be X=PATH"},           {"D", "must be X=PATH"},
      {"DD=work", "must be X=PATH"},    {"1=work", "must be X=PATH"},
      {"D=", "must be X=PATH"},         {"D=,readonly", "must be X=PATH"},
      {"D=missing", "is not a folder"}, {"D=work,size=lots", "size must be a number"},
  };
  for (const auto& [spec, reason] : cases) {
    SCOPED_TRACE(spec);
    try {
      parseDriveOption(spec, dir.path());
      // This is reached only when no exception is thrown; an exception of another type is not
      // caught and fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const ConfigError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("--drive " + spec + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
  }
}

// applyDrive adds a new letter and replaces an existing one whole; the 4096 size from the
// description does not survive the C replacement.
TEST(DriveOption, AddsOrReplacesDrivesOfTheDescription) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "C");
  fs::create_directories(dir.path() / "mine");
  MachineConfig c = parseMachineConfig("[drives]\nC = { path = \"C\", size = 4096 }\n",
                                       dir.path() / "machine.toml");
  applyDrive(c, parseDriveOption("D=mine,readonly", dir.path()));
  applyDrive(c, parseDriveOption("C=mine", dir.path()));
  ASSERT_EQ(c.drives.size(), 2u);
  EXPECT_EQ(c.drives.at('C').hostPath, dir.path() / "mine");
  EXPECT_FALSE(c.drives.at('C').size) << "a replaced drive keeps nothing of the old one";
  EXPECT_TRUE(c.drives.at('D').readOnly);
}

// readonly must be a boolean: the integer 1 is refused with ConfigError.
TEST(DriveOption, ReadOnlyKeyInTheDescription) {
  test::TempDir dir;
  MachineConfig c =
      parseMachineConfig("[drives]\nC = { path = \"C\" }\nD = { path = \"D\", readonly = true }\n",
                         dir.path() / "machine.toml");
  EXPECT_FALSE(c.drives.at('C').readOnly);
  EXPECT_TRUE(c.drives.at('D').readOnly);
  EXPECT_THROW(parseMachineConfig("[drives]\nC = { path = \"C\", readonly = 1 }\n",
                                  dir.path() / "machine.toml"),
               ConfigError);
}

// Folders are compared component by component, so CD is not inside C. The deepest match wins:
// C/WORK belongs to E, not C. A path outside every drive gives nullopt, and links in the path are
// resolved first.
TEST(DriveHolding, TheDeepestDriveWhoseFolderHoldsThePath) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "C" / "QZ");
  fs::create_directories(dir.path() / "C" / "WORK");
  fs::create_directories(dir.path() / "CD");
  MachineConfig c = parseMachineConfig(
      "[drives]\nC = { path = \"C\" }\nE = { path = \"C/WORK\" }\nF = { path = \"CD\" }\n",
      dir.path() / "machine.toml");
  EXPECT_EQ(driveHolding(c, dir.path() / "C" / "QZ" / "QZ.EXE"), 'C');
  EXPECT_EQ(driveHolding(c, dir.path() / "C" / "WORK" / "X.TXT"), 'E');
  EXPECT_EQ(driveHolding(c, dir.path() / "CD" / "QZ.EXE"), 'F');  // not C: a name, not a prefix
  EXPECT_EQ(driveHolding(c, dir.path() / "elsewhere" / "QZ.EXE"), std::nullopt);
  // A link to the drive's folder leads into it.
  fs::create_directory_symlink(dir.path() / "C", dir.path() / "link");
  EXPECT_EQ(driveHolding(c, dir.path() / "link" / "QZ" / "QZ.EXE"), 'C');
}

class ReadOnlyDrive : public testing::DosTest {};

TEST_F(ReadOnlyDrive, EveryChangeFailsAsOnAWriteProtectedDiskette) {
  // addDrive returns the drive's entry by reference, so setting readOnly here changes the drive
  // that dos() uses.
  addDrive('D', false, "D").readOnly = true;
  put("D/DIR/F.TXT", "data");
  std::uint16_t h = 0;
  std::uint32_t n = 0;
  char buf[4];
  // Opening for read/write still succeeds and reading works; the refusal comes on each change,
  // always with kWriteProtected.
  ASSERT_EQ(dos().open("D:\\DIR\\F.TXT", dos_mode::kReadWrite, h), 0);
  ASSERT_EQ(dos().read(h, buf, 4, n), 0);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(dos().write(h, "x", 1, n), dos_error::kWriteProtected);
  EXPECT_EQ(dos().truncate(h), dos_error::kWriteProtected);
  EXPECT_EQ(dos().setFTime(h, 0x21, 0), dos_error::kWriteProtected);
  dos().close(h);
  EXPECT_EQ(dos().create("D:\\DIR\\G.TXT", 0, h), dos_error::kWriteProtected);
  EXPECT_EQ(dos().mkDir("D:\\DIR\\SUB"), dos_error::kWriteProtected);
  EXPECT_EQ(dos().rmDir("D:\\DIR"), dos_error::kWriteProtected);
  EXPECT_EQ(dos().erase("D:\\DIR\\F.TXT"), dos_error::kWriteProtected);
  EXPECT_EQ(dos().rename("D:\\DIR\\F.TXT", "D:\\DIR\\H.TXT"), dos_error::kWriteProtected);
  EXPECT_EQ(dos().setAttr("D:\\DIR\\F.TXT", 0), dos_error::kWriteProtected);
  EXPECT_EQ(pending(), dos_error::kWriteProtected);
  // The host side shows that nothing changed: the file's contents are intact and no new file
  // appeared.
  EXPECT_EQ(slurp("D/DIR/F.TXT"), "data");
  EXPECT_FALSE(fs::exists(host("D/DIR/G.TXT")));
  // The host folder itself is writable: only the drive refuses.
  EXPECT_EQ(dos().create("C:\\G.TXT", 0, h), 0);
  dos().close(h);
}

}  // namespace
}  // namespace qz::platform
