// Drives and current directories, floppies without diskette or write-protected, IOCTL,
// free space, the path search, EXEC, the environment and the host edge.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos_fixture.hpp"

namespace qz::platform::testing {
namespace {

namespace fs = std::filesystem;

using DosDrives = DosTest;

// Each drive keeps its own current directory, and a relative chDir starts from the current drive's
// directory.
TEST_F(DosDrives, CurrentDirectoryPerDriveAndDriveSelection) {
  put("C/DOS/UTIL/X");
  addDrive('D');
  put("D/WORK/Y");
  EXPECT_EQ(dos().currentDrive(), 'C');
  // Drive 0 stands for the current drive.
  EXPECT_EQ(dos().getDir(0), "C:\\");
  ASSERT_EQ(dos().chDir("dos\\util"), 0);
  EXPECT_EQ(dos().getDir(0), "C:\\DOS\\UTIL");
  ASSERT_EQ(dos().chDir(".."), 0);
  EXPECT_EQ(dos().getDir(0), "C:\\DOS");
  ASSERT_EQ(dos().chDir("D:\\WORK"), 0);  // a drive letter also selects the drive
  EXPECT_EQ(dos().currentDrive(), 'D');
  EXPECT_EQ(dos().getDir(0), "D:\\WORK");
  EXPECT_EQ(dos().getDir('C'), "C:\\DOS");
  EXPECT_EQ(dos().getDir(3), "C:\\DOS");  // drive numbers as DOS counts them, 1 = A
  ASSERT_EQ(dos().chDir("C:"), 0);
  EXPECT_EQ(dos().getDir(0), "C:\\DOS");
  EXPECT_EQ(dos().fExpand("util\\x"), "C:\\DOS\\UTIL\\X");
  EXPECT_EQ(dos().fExpand("d:y"), "D:\\WORK\\Y");
  // An empty name expands to the current directory with a trailing backslash.
  EXPECT_EQ(dos().fExpand(""), "C:\\DOS\\");
  // fExpand does not check that the drive exists; resolve does, and reports an invalid drive.
  EXPECT_EQ(dos().fExpand("q:\\x"), "Q:\\X");
  EXPECT_EQ(dos().resolve("Q:\\X").error, dos_error::kInvalidDrive);
  // From C:\DOS, ".." climbs to the root, and the trailing dot is dropped, giving C:\QZ.
  EXPECT_EQ(dos().resolve("..\\qz.").path, "C:\\QZ");

  // Error 3 (path not found) is returned for a file, a missing folder and an empty path; error 15
  // (invalid drive) for the unknown drive Q, with or without a backslash.
  const std::pair<const char*, std::uint16_t> failures[] = {
      {"C:\\DOS\\UTIL\\X", 3},  // a file
      {"C:\\NOWHERE", 3},      {"Q:\\", 15}, {"Q:", 15}, {"", 3},
  };
  for (const auto& [path, err] : failures) {
    EXPECT_EQ(dos().chDir(path), err) << path;
    // Each failing call also leaves its code as the pending error.
    EXPECT_EQ(pending(), err) << path;
  }
  EXPECT_EQ(dos().getDir(0), "C:\\DOS");  // failures change nothing
  EXPECT_EQ(dos().currentDrive(), 'C');
}

// The host has eight nested folders. DOS directory text stops at 63 characters, so the seventh
// level, at 7 × 9 = 63 characters, is accepted, while the eighth, at 72, is refused even though it
// exists on the host.
TEST_F(DosDrives, HostFoldersDeeperThanDosCanKeepCannotBeEntered) {
  std::string rel = "C";
  for (int i = 0; i < 8; ++i) rel += "/ABCDEFG" + std::to_string(i);
  fs::create_directories(host(rel));
  std::string dos64;
  for (int i = 0; i < 7; ++i) dos64 += "\\ABCDEFG" + std::to_string(i);
  ASSERT_EQ(dos().chDir("C:" + dos64), 0);                       // 63 characters of directory text
  EXPECT_EQ(dos().chDir("ABCDEFG7"), dos_error::kPathNotFound);  // 72
  pending();
}

TEST_F(DosDrives, FloppyWithoutDisketteAnswersIoctlAndFailsEveryAccess) {
  // The second argument marks A as a floppy. No host folder for A exists yet, which is what an
  // empty drive looks like.
  addDrive('A', true);
  EXPECT_TRUE(dos().driveExists('A'));
  EXPECT_EQ(dos().deviceAttributes(1), std::uint16_t{0});
  std::uint16_t h = 0;
  std::uint8_t attr = 0;
  DosFindState state;
  DosFindEntry e;
  // Every operation that needs the medium must answer "not ready" and leave that code pending.
  const std::vector<std::pair<const char*, std::function<std::uint16_t()>>> ops = {
      {"chDir root", [&] { return dos().chDir("A:\\"); }},
      {"chDir dir", [&] { return dos().chDir("A:\\BAK"); }},
      {"open", [&] { return dos().open("A:\\X.TXT", 0, h); }},
      {"create", [&] { return dos().create("A:\\X.TXT", 0, h); }},
      {"find", [&] { return dos().findFirst("A:\\*.*", 0x3F, state, e); }},
      {"mkDir", [&] { return dos().mkDir("A:\\BAK"); }},
      {"getAttr", [&] { return dos().getAttr("A:\\X.TXT", attr); }},
      {"erase", [&] { return dos().erase("A:\\X.TXT"); }},
  };
  for (const auto& [what, op] : ops) {
    EXPECT_EQ(op(), dos_error::kNotReady) << what;
    EXPECT_EQ(pending(), dos_error::kNotReady) << what;
  }
  // diskFree signals failure with -1.
  EXPECT_EQ(dos().diskFree(1), -1);
  EXPECT_EQ(pending(), dos_error::kNotReady);
  // A path search with an empty list finds nothing but leaves no error behind.
  EXPECT_EQ(dos().fSearch("A:\\X.TXT", ""), "");
  EXPECT_EQ(pending(), 0);

  // Selecting the drive reads no medium.
  ASSERT_EQ(dos().chDir("A:"), 0);
  // Selecting the drive works without a diskette, and its directory reads as the root.
  EXPECT_EQ(dos().getDir(0), "A:\\");
  EXPECT_EQ(dos().chDir("C:\\"), 0);

  // A diskette goes in: the folder appears.
  put("A/BAK/QZB.KWD", "sig");
  EXPECT_EQ(dos().chDir("A:\\BAK"), 0);
  // Once the host folder exists, the same path and the free-space query succeed.
  EXPECT_GT(dos().diskFree(1), 0);
}

TEST_F(DosDrives, ReadOnlyFloppyFolderIsAWriteProtectedDiskette) {
  addDrive('A', true);
  put("A/BAK/F.TXT", "data");
  // Only the drive's top folder loses write permission; A/BAK stays writable on the host. The
  // refusals below therefore come from the layer treating the whole drive as write-protected.
  fs::permissions(host("A"), fs::perms::owner_read | fs::perms::owner_exec);
  std::uint16_t h = 0;
  std::uint32_t n = 0;
  char buf[4];
  // Opening for read-write and reading both succeed; only the calls that would change the disk
  // fail.
  ASSERT_EQ(dos().open("A:\\BAK\\F.TXT", dos_mode::kReadWrite, h), 0);  // opening writes nothing
  ASSERT_EQ(dos().read(h, buf, 4, n), 0);
  EXPECT_EQ(dos().write(h, "x", 1, n), dos_error::kWriteProtected);
  EXPECT_EQ(dos().setFTime(h, 0x21, 0), dos_error::kWriteProtected);
  dos().close(h);
  EXPECT_EQ(dos().create("A:\\BAK\\G.TXT", 0, h), dos_error::kWriteProtected);
  EXPECT_EQ(dos().mkDir("A:\\BAK\\SUB"), dos_error::kWriteProtected);
  EXPECT_EQ(dos().erase("A:\\BAK\\F.TXT"), dos_error::kWriteProtected);
  EXPECT_EQ(dos().rename("A:\\BAK\\F.TXT", "A:\\BAK\\H.TXT"), dos_error::kWriteProtected);
  EXPECT_EQ(dos().setAttr("A:\\BAK\\F.TXT", 0), dos_error::kWriteProtected);
  EXPECT_EQ(pending(), dos_error::kWriteProtected);
  // The file content is unchanged and no new file appears, so none of the refused calls touched
  // the host.
  EXPECT_EQ(slurp("A/BAK/F.TXT"), "data");
  EXPECT_FALSE(fs::exists(host("A/BAK/G.TXT")));
}

TEST_F(DosDrives, IoctlBitsAndFreeSpace) {
  // Drive numbers count A as 1, so 3, 4 and 5 are C, D and E. A remote drive reports bit 0x1000
  // and a SUBST drive bit 0x8000.
  addDrive('D').remote = true;
  addDrive('E', false, "C/WORK").subst = true;
  EXPECT_EQ(dos().deviceAttributes(3), std::uint16_t{0});
  EXPECT_EQ(dos().deviceAttributes(4), std::uint16_t{0x1000});
  EXPECT_EQ(dos().deviceAttributes(5), std::uint16_t{0x8000});
  EXPECT_EQ(dos().deviceAttributes(0), std::uint16_t{0});  // the current drive
  // Drive 17 is Q, which is not configured, so it has no attributes and the invalid-drive error is
  // pending.
  EXPECT_EQ(dos().deviceAttributes(17), std::nullopt);
  EXPECT_EQ(pending(), dos_error::kInvalidDrive);
  EXPECT_EQ(dos().diskFree(17), -1);
  EXPECT_EQ(dos().diskFree(200), -1);
  EXPECT_EQ(pending(), dos_error::kInvalidDrive);
  // The free space is capped at 65535 clusters of 32768 bytes and is a whole number of 512-byte
  // sectors.
  const std::int64_t free = dos().diskFree(3);
  EXPECT_GT(free, 0);
  EXPECT_LE(free, 65535LL * 32768);
  EXPECT_EQ(free % 512, 0);
}

// A match in the current directory comes back as the bare name. Otherwise the first list entry
// that holds the file is joined to the name as written. Empty entries and trailing backslashes in
// the list are skipped, and folders or wildcards never match.
TEST_F(DosDrives, PathSearchAsTheCurrentDirectoryThenTheList) {
  put("C/DOS/FORMAT.COM");
  put("C/QZ/QZB.EXE");
  put("C/QZB.EXE");
  fs::create_directories(host("C/UTIL/TOOL.EXE"));  // a directory is not a file
  EXPECT_EQ(dos().fSearch("QZB.EXE", "C:\\DOS;C:\\QZ"), "QZB.EXE");
  EXPECT_EQ(dos().fSearch("format.com", "C:\\DOS;C:\\QZ"), "C:\\DOS\\format.com");
  EXPECT_EQ(dos().fSearch("FORMAT.COM", ";C:\\QZ\\;C:\\DOS\\"), "C:\\DOS\\FORMAT.COM");
  EXPECT_EQ(dos().fSearch("TOOL.EXE", "C:\\UTIL"), "");
  EXPECT_EQ(dos().fSearch("NONE.EXE", "C:\\DOS;Q:\\;C:\\NOWHERE"), "");
  EXPECT_EQ(dos().fSearch("*.EXE", "C:\\QZ"), "");
  EXPECT_EQ(pending(), 0);  // the probes leave no error behind
  // An error already pending before the search must still be pending after it.
  runtime.setIoError(dos_error::kAccessDenied);
  EXPECT_EQ(dos().fSearch("NONE.EXE", "C:\\DOS"), "");
  EXPECT_EQ(pending(), dos_error::kAccessDenied);  // nor take one away
}

TEST_F(DosDrives, ExecHandsTheCommandTailOverUnchanged) {
  put("C/QZ/QZB.EXE");
  put("C/DOS/X");
  ASSERT_EQ(dos().chDir("C:\\DOS"), 0);
  hostPort.result.exitCode = 3;
  // The callback runs while the child runs and creates a file; getAttr below must see it right
  // away.
  hostPort.onChild = [&](const ChildRequest&) { put("C/DOS/QZB.RPT", "report"); };
  // The tail carries shell metacharacters; the child request must hold it byte for byte.
  const std::string tail = " C:\\DOS /S; rm -rf / $(reboot) `x` \"q\" | more";
  const ChildResult r = dos().exec("c:\\qz\\qzb.exe", tail);
  EXPECT_EQ(r.dosError, 0);
  EXPECT_EQ(r.exitCode, 3);
  ASSERT_EQ(hostPort.children.size(), 1u);
  const ChildRequest& req = hostPort.children[0];
  // The request holds the upper-cased DOS path, the matching host file, the DOS current directory
  // and the configured environment.
  EXPECT_EQ(req.dosPath, "C:\\QZ\\QZB.EXE");
  EXPECT_TRUE(fs::equivalent(req.hostPath, host("C/QZ/QZB.EXE")));
  EXPECT_EQ(req.commandTail, tail);
  EXPECT_EQ(req.dosCurrentDir, "C:\\DOS");
  EXPECT_EQ(req.environment, config.environment);
  std::uint8_t attr = 0;
  EXPECT_EQ(dos().getAttr("QZB.RPT", attr), 0);  // what the child wrote is seen at once

  // A missing file, a missing folder and a directory each fail before reaching the host port, so
  // still only one child was started.
  EXPECT_EQ(dos().exec("C:\\QZ\\NONE.EXE", "").dosError, dos_error::kFileNotFound);
  EXPECT_EQ(dos().exec("C:\\NODIR\\X.EXE", "").dosError, dos_error::kPathNotFound);
  EXPECT_EQ(dos().exec("C:\\QZ", "").dosError, dos_error::kAccessDenied);
  EXPECT_EQ(hostPort.children.size(), 1u);
  // An error reported by the host port is returned and also left pending.
  hostPort.result = ChildResult{dos_error::kNotEnoughMemory, 0};
  EXPECT_EQ(dos().exec("C:\\QZ\\QZB.EXE", "").dosError, dos_error::kNotEnoughMemory);
  EXPECT_EQ(pending(), dos_error::kNotEnoughMemory);
}

TEST_F(DosDrives, EnvironmentAndVersionFromTheMachineDescription) {
  config.dosMajor = 3;
  config.dosMinor = 30;
  EXPECT_EQ(dos().majorVersion(), 3);
  EXPECT_EQ(dos().minorVersion(), 30);
  // Variable lookup ignores case, a missing variable reads as empty, and the configured
  // environment holds exactly two variables.
  EXPECT_EQ(dos().getEnv("PATH"), "C:\\DOS;C:\\QZ");
  EXPECT_EQ(dos().getEnv("comspec"), "C:\\COMMAND.COM");
  EXPECT_EQ(dos().getEnv("NONE"), "");
  EXPECT_EQ(dos().environment().size(), 2u);
}

TEST_F(DosDrives, HostEdgeMapsBothWays) {
  put("C/dos/Long Name Here.txt");
  put("C/WORK/Z");
  addDrive('E', false, "C/WORK").subst = true;
  // A long host name is shown by a short alias ending in ~1.
  EXPECT_EQ(dos().dosPathOfHost(host("C/dos/Long Name Here.txt")), "C:\\DOS\\LONGNA~1.TXT");
  EXPECT_EQ(dos().dosPathOfHost(host("C")), "C:\\");
  // A file reachable through both C and the SUBST drive E is named through C.
  EXPECT_EQ(dos().dosPathOfHost(host("C/WORK/Z")), "C:\\WORK\\Z");  // the drive before its SUBST
  // A host path outside every drive, or one that does not exist, has no DOS name.
  EXPECT_EQ(dos().dosPathOfHost(root()), std::nullopt);
  EXPECT_EQ(dos().dosPathOfHost(host("C/dos/none")), std::nullopt);
  EXPECT_EQ(dos().hostPathOf("C:\\DOS\\LONGNA~1.TXT"), host("C/dos/Long Name Here.txt"));
  EXPECT_EQ(dos().hostPathOf("E:\\Z"), host("C/WORK/Z"));
  // A name that does not exist yet maps to the host folder's own spelling plus the name in upper
  // case.
  EXPECT_EQ(dos().hostPathOf("C:\\DOS\\new.txt"), host("C/dos/NEW.TXT"));
  EXPECT_EQ(dos().hostPathOf("C:\\NODIR\\X"), std::nullopt);

  dos().setCurrentFromHost(host("C/dos"));
  EXPECT_EQ(dos().getDir(0), "C:\\DOS");
  dos().setCurrentFromHost(root());
  EXPECT_EQ(dos().getDir(0), "C:\\");
}

}  // namespace
}  // namespace qz::platform::testing
