// Files by handle and by name: open modes, read-only enforcement, create, write, truncate,
// seek, date and time, rename, delete, attributes and directories.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos_fixture.hpp"

namespace qz::platform::testing {
namespace {

namespace fs = std::filesystem;

class DosFiles : public DosTest {
 protected:
  // Opens and closes at once, returning only the error, so no case keeps a handle open; open
  // handles are limited to twenty.
  std::uint16_t openFile(std::string_view path, std::uint8_t mode) {
    std::uint16_t h = 0;
    const auto err = dos().open(path, mode, h);
    if (err == 0) dos().close(h);
    return err;
  }
  // A create error is returned as is; otherwise the write's error is returned, and the handle is
  // closed either way.
  std::uint16_t createFile(std::string_view path, std::string_view content, std::uint8_t attr = 0) {
    std::uint16_t h = 0;
    if (const auto err = dos().create(path, attr, h)) return err;
    std::uint32_t n = 0;
    const auto err = dos().write(h, content.data(), static_cast<std::uint32_t>(content.size()), n);
    dos().close(h);
    return err;
  }
};

TEST_F(DosFiles, ReadOnlyIsEnforcedByTheLayer) {
  put("C/RO.TXT", "keep");
  // A host file without write permission counts as read-only in DOS.
  fs::permissions(host("C/RO.TXT"), fs::perms::owner_read | fs::perms::group_read);
  put("C/DIR/X");
  std::uint16_t h = 0;
  struct Case {
    const char* what;
    std::function<std::uint16_t()> op;
    std::uint16_t expected;
  };
  // Any write access is refused with 5 (access denied), including mode 0x42, which is read-write
  // with deny-none sharing. So are create, erase, rename and opening a directory. Access code 3
  // gets 12 (invalid access).
  const std::vector<Case> cases = {
      {"open for reading", [&] { return openFile("C:\\RO.TXT", 0x00); }, 0},
      {"open for writing", [&] { return openFile("C:\\RO.TXT", 0x01); }, 5},
      {"open for reading and writing", [&] { return openFile("C:\\RO.TXT", 0x02); }, 5},
      {"open with deny-none sharing", [&] { return openFile("C:\\RO.TXT", 0x42); }, 5},
      {"create over it", [&] { return dos().create("C:\\RO.TXT", 0, h); }, 5},
      {"delete", [&] { return dos().erase("C:\\RO.TXT"); }, 5},
      {"rename", [&] { return dos().rename("C:\\RO.TXT", "C:\\RW.TXT"); }, 5},
      {"open a directory", [&] { return openFile("C:\\DIR", 0x00); }, 5},
      {"bad access code", [&] { return openFile("C:\\DIR\\X", 0x03); }, 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.op(), c.expected) << c.what;
    EXPECT_EQ(pending(), c.expected) << c.what;
  }
  // None of the refused calls changed or removed the file.
  EXPECT_EQ(slurp("C/RO.TXT"), "keep");
  EXPECT_TRUE(fs::exists(host("C/RO.TXT")));

  // Clearing the attribute makes it writable again; setting it through DOS closes it again.
  ASSERT_EQ(dos().setAttr("C:\\RO.TXT", 0), 0);
  EXPECT_EQ(openFile("C:\\RO.TXT", 0x02), 0);
  ASSERT_EQ(dos().setAttr("C:\\RO.TXT", dos_attr::kReadOnly), 0);
  EXPECT_EQ(openFile("C:\\RO.TXT", 0x02), dos_error::kAccessDenied);
  std::uint8_t attr = 0;
  ASSERT_EQ(dos().getAttr("C:\\RO.TXT", attr), 0);
  EXPECT_EQ(attr, dos_attr::kReadOnly);
}

TEST_F(DosFiles, FileNotFoundOrPathNotFoundByTheParent) {
  put("C/FILE.TXT");
  // Error 2 means the parent exists but the file does not. Error 3 means the parent is missing, is
  // a file, or the path names only a root. Error 15 means the drive is unknown.
  const std::pair<const char*, std::uint16_t> cases[] = {
      {"C:\\NONE.TXT", 2}, {"C:\\NODIR\\X.TXT", 3}, {"C:\\FILE.TXT\\X", 3},
      {"C:\\", 3},         {"Q:\\X", 15},
  };
  for (const auto& [path, err] : cases) {
    EXPECT_EQ(openFile(path, 0), err) << path;
    EXPECT_EQ(pending(), err) << path;
  }
}

TEST_F(DosFiles, CreateWriteSeekReadAndTruncate) {
  ASSERT_EQ(dos().chDir("C:\\"), 0);
  std::uint16_t h = 0;
  ASSERT_EQ(dos().create("new.txt", 0, h), 0);
  // The first free handle is 5.
  EXPECT_EQ(h, 5);  // handles 0-4 belong to the standard devices
  std::uint32_t n = 0, pos = 0, size = 0;
  ASSERT_EQ(dos().write(h, "HELLO WORLD", 11, n), 0);
  EXPECT_EQ(n, 11u);
  ASSERT_EQ(dos().seek(h, 6, 0, pos), 0);
  char buf[8] = {};
  ASSERT_EQ(dos().read(h, buf, 8, n), 0);
  EXPECT_EQ(std::string(buf, n), "WORLD");
  // Mode 2 counts from the end: 11 - 6 = 5.
  ASSERT_EQ(dos().seek(h, -6, 2, pos), 0);
  EXPECT_EQ(pos, 5u);
  ASSERT_EQ(dos().write(h, "", 0, n), 0);  // a write of nothing cuts the file here
  ASSERT_EQ(dos().fileSize(h, size), 0);
  EXPECT_EQ(size, 5u);
  ASSERT_EQ(dos().close(h), 0);
  // A second close of the same handle fails and leaves the error pending.
  EXPECT_EQ(dos().close(h), dos_error::kInvalidHandle);
  EXPECT_EQ(pending(), dos_error::kInvalidHandle);

  EXPECT_EQ(slurp("C/NEW.TXT"), "HELLO");  // stored upper-case on the host
  std::uint8_t attr = 0;
  ASSERT_EQ(dos().getAttr("NEW.TXT", attr), 0);
  // A newly created file carries only the archive bit.
  EXPECT_EQ(attr, dos_attr::kArchive);

  // Create over an existing host file of another case truncates that file.
  put("C/old.txt", "old content");
  // The name matches old.txt regardless of case, so that host file is rewritten instead of a
  // second OLD.TXT being created.
  ASSERT_EQ(createFile("C:\\OLD.TXT", "n"), 0);
  EXPECT_EQ(slurp("C/old.txt"), "n");
  EXPECT_FALSE(fs::exists(host("C/OLD.TXT")));
}

// A handle opened for reading refuses write and truncate; one opened for writing refuses read.
TEST_F(DosFiles, AccessModesOfHandles) {
  put("C/F.TXT", "abc");
  std::uint16_t h = 0;
  std::uint32_t n = 0;
  char c = 0;
  ASSERT_EQ(dos().open("C:\\F.TXT", dos_mode::kRead, h), 0);
  EXPECT_EQ(dos().write(h, "x", 1, n), dos_error::kAccessDenied);
  EXPECT_EQ(dos().truncate(h), dos_error::kAccessDenied);
  dos().close(h);
  ASSERT_EQ(dos().open("C:\\F.TXT", dos_mode::kWrite, h), 0);
  EXPECT_EQ(dos().read(h, &c, 1, n), dos_error::kAccessDenied);
  ASSERT_EQ(dos().write(h, "x", 1, n), 0);
  dos().close(h);
  // The write at offset 0 replaces only the first byte: "abc" becomes "xbc".
  EXPECT_EQ(slurp("C/F.TXT"), "xbc");
  pending();
}

// Open handles are numbered 5 to 24 before "too many open files" appears.
TEST_F(DosFiles, AtMostTwentyOpenFiles) {
  put("C/F.TXT");
  std::vector<std::uint16_t> handles;
  std::uint16_t h = 0;
  while (dos().open("C:\\F.TXT", 0, h) == 0) handles.push_back(h);
  EXPECT_EQ(pending(), dos_error::kTooManyOpenFiles);
  ASSERT_EQ(handles.size(), 20u);
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 24);
  // Create is refused before any host file is made.
  EXPECT_EQ(dos().create("C:\\G.TXT", 0, h), dos_error::kTooManyOpenFiles);
  EXPECT_FALSE(fs::exists(host("C/G.TXT")));
  dos().close(handles[3]);
  // Closing handles[3] (number 8) frees exactly that number, and the next open gets it back.
  ASSERT_EQ(dos().open("C:\\F.TXT", 0, h), 0);
  EXPECT_EQ(h, handles[3]);
  for (auto x : handles) dos().close(x);
}

TEST_F(DosFiles, DateAndTimeSetOnAHandleAreKeptOnClose) {
  put("C/F.TXT", "x");
  std::uint16_t h = 0, date = 0, time = 0;
  std::uint32_t n = 0;
  // DOS dates pack year - 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in bits 0 to
  // 4. So 14, 6, 17 is 17 June 1994.
  const std::uint16_t wantDate = (14 << 9) | (6 << 5) | 17;  // 17 June 1994
  // Times pack hours in bits 11 to 15, minutes in bits 5 to 10 and seconds / 2 in bits 0 to 4, so
  // this is 13:45:30.
  const std::uint16_t wantTime = (13 << 11) | (45 << 5) | 15;
  ASSERT_EQ(dos().open("C:\\F.TXT", dos_mode::kReadWrite, h), 0);
  ASSERT_EQ(dos().setFTime(h, wantDate, wantTime), 0);
  ASSERT_EQ(dos().write(h, "yz", 2, n), 0);  // a later write does not move the stamp
  ASSERT_EQ(dos().getFTime(h, date, time), 0);
  EXPECT_EQ(date, wantDate);
  ASSERT_EQ(dos().close(h), 0);
  // Reopening read-only shows that the stamp survived the close.
  ASSERT_EQ(dos().open("C:\\F.TXT", dos_mode::kRead, h), 0);
  ASSERT_EQ(dos().getFTime(h, date, time), 0);
  dos().close(h);
  EXPECT_EQ(date, wantDate);
  EXPECT_EQ(time, wantTime);
}

TEST_F(DosFiles, RenameWithinADrive) {
  put("C/A/ONE.TXT", "1");
  put("C/B/TWO.TXT", "2");
  addDrive('D');
  put("D/X.TXT");
  // The cases run in order on shared state: the first one moves ONE.TXT into B. Then 5 is returned
  // for an existing target, the same name, or the device name NUL; 17 across drives; 2 for a
  // missing source; and 3 for a missing target folder.
  const std::tuple<const char*, const char*, std::uint16_t> cases[] = {
      {"C:\\A\\ONE.TXT", "C:\\B\\ONE.TXT", 0},  // across folders of one drive
      {"C:\\B\\ONE.TXT", "C:\\B\\TWO.TXT", 5},  // the new name exists
      {"C:\\B\\ONE.TXT", "C:\\B\\ONE.TXT", 5},
      {"C:\\B\\ONE.TXT", "D:\\ONE.TXT", 17},
      {"C:\\B\\NONE.TXT", "C:\\B\\X.TXT", 2},
      {"C:\\B\\ONE.TXT", "C:\\NODIR\\X.TXT", 3},
      {"C:\\B\\ONE.TXT", "C:\\B\\NUL", 5},
      {"C:\\A", "C:\\AA", 0},      // a directory in place
      {"C:\\AA", "C:\\B\\AA", 5},  // but not moved
  };
  for (const auto& [from, to, err] : cases) {
    EXPECT_EQ(dos().rename(from, to), err) << from << " -> " << to;
    EXPECT_EQ(pending(), err);
  }
  // Only the first case moved the file, and every later failure left it in place.
  EXPECT_EQ(slurp("C/B/ONE.TXT"), "1");
  EXPECT_TRUE(fs::is_directory(host("C/AA")));
}

TEST_F(DosFiles, DirectoriesMadeAndRemoved) {
  put("C/FULL/X");
  // The cases run in order and depend on one another. Error 5 covers a name that exists in any
  // case, a device name, a non-empty folder and the root. Error 16 covers the current directory.
  // Error 3 covers a missing folder or a file named as one.
  const std::pair<std::function<std::uint16_t()>, std::uint16_t> cases[] = {
      {[&] { return dos().mkDir("C:\\new"); }, 0},
      {[&] { return dos().mkDir("C:\\NEW"); }, 5},
      {[&] { return dos().mkDir("C:\\NODIR\\X"); }, 3},
      {[&] { return dos().mkDir("C:\\CON"); }, 5},
      {[&] { return dos().chDir("C:\\NEW"); }, 0},
      {[&] { return dos().rmDir("C:\\NEW"); }, 16},  // the current directory
      {[&] { return dos().chDir("\\"); }, 0},
      {[&] { return dos().rmDir("C:\\NEW"); }, 0},
      {[&] { return dos().rmDir("C:\\NEW"); }, 3},
      {[&] { return dos().rmDir("C:\\FULL"); }, 5},
      {[&] { return dos().rmDir("C:\\FULL\\X"); }, 3},
      {[&] { return dos().rmDir("C:\\"); }, 5},
  };
  int i = 0;
  for (const auto& [op, err] : cases) {
    EXPECT_EQ(op(), err) << "case " << i++;
    EXPECT_EQ(pending(), err);
  }
  EXPECT_TRUE(fs::exists(host("C/FULL/X")));
  EXPECT_FALSE(fs::exists(host("C/NEW")));
}

TEST_F(DosFiles, AttributesAreStoredAndOnlyTheFileBitsCanBeSet) {
  put("C/F.TXT");
  std::uint8_t attr = 0;
  // Hidden and system are stored as given.
  ASSERT_EQ(dos().setAttr("C:\\F.TXT", dos_attr::kHidden | dos_attr::kSystem), 0);
  ASSERT_EQ(dos().getAttr("C:\\F.TXT", attr), 0);
  EXPECT_EQ(attr, dos_attr::kHidden | dos_attr::kSystem);
  // The directory and volume bits cannot be set on a file.
  EXPECT_EQ(dos().setAttr("C:\\F.TXT", dos_attr::kDirectory), dos_error::kAccessDenied);
  EXPECT_EQ(dos().setAttr("C:\\F.TXT", dos_attr::kVolume), dos_error::kAccessDenied);
  EXPECT_EQ(dos().getAttr("C:\\NONE", attr), dos_error::kFileNotFound);
  pending();
  // A file written through DOS gets its archive bit back.
  std::uint16_t h = 0;
  std::uint32_t n = 0;
  // Writing through DOS adds the archive bit and keeps the bits already set.
  ASSERT_EQ(dos().open("C:\\F.TXT", dos_mode::kReadWrite, h), 0);
  ASSERT_EQ(dos().write(h, "x", 1, n), 0);
  ASSERT_EQ(dos().close(h), 0);
  ASSERT_EQ(dos().getAttr("C:\\F.TXT", attr), 0);
  EXPECT_EQ(attr, dos_attr::kHidden | dos_attr::kSystem | dos_attr::kArchive);
}

TEST_F(DosFiles, SizedDriveCountsStoredBytesAndFillsUp) {
  // With a set size, free space is the size minus the bytes stored anywhere on the drive: 10000 -
  // 1000 - 234 = 8766, then 8766 - 766 = 8000.
  config.drives['C'].size = 10000;
  put("C/A.BIN", std::string(1000, 'a'));
  put("C/SUB/DEEP/B.BIN", std::string(234, 'b'));
  EXPECT_EQ(dos().diskFree(3), 10000 - 1234);
  ASSERT_EQ(createFile("C:\\NEW.BIN", std::string(766, 'n')), 0);
  EXPECT_EQ(dos().diskFree(0), 8000);

  // A write that does not fit stores what fits and reports a full disk.
  std::uint16_t h = 0;
  std::uint32_t n = 0;
  ASSERT_EQ(dos().create("C:\\BIG.BIN", 0, h), 0);
  const std::string big(9000, 'x');
  // With 8000 bytes free, a 9000-byte write stores 8000, reports that count and returns "disk
  // full".
  EXPECT_EQ(dos().write(h, big.data(), 9000, n), dos_error::kDiskFull);
  EXPECT_EQ(pending(), dos_error::kDiskFull);
  EXPECT_EQ(n, 8000u);
  dos().close(h);
  EXPECT_EQ(dos().diskFree(3), 0);
  // Erasing the file gives its bytes back to the free count.
  ASSERT_EQ(dos().erase("C:\\BIG.BIN"), 0);
  EXPECT_EQ(dos().diskFree(3), 8000);
}

}  // namespace
}  // namespace qz::platform::testing

namespace qz::platform::testing {
namespace {

// A running program refuses write access on the host; DOS lets a program rewrite its own
// file (the self-repair). Changes go to a private copy that takes the name on close, and
// the program keeps running from the old file.
TEST_F(DosFiles, ARunningProgramCanBeRewrittenThroughDos) {
  addDrive('C');
  fs::create_directories(host("C"));
  // A host copy of a real program is run in a child process, so the host file becomes a running
  // executable.
  fs::copy_file("/bin/sleep", host("C/SLEEP.EXE"));
  const std::string original = slurp("C/SLEEP.EXE");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string path = host("C/SLEEP.EXE").string();
    execl(path.c_str(), path.c_str(), "30", static_cast<char*>(nullptr));
    // Exit code 127 marks a failed execl in the child.
    _exit(127);
  }
  // Wait until the program really runs from the file.
  for (int i = 0; i < 200 && ::access(("/proc/" + std::to_string(pid) + "/exe").c_str(), F_OK) != 0;
       ++i)
    usleep(5000);
  // The extra 50 ms gives the child time to finish execl after its /proc entry appears.
  usleep(50000);

  std::uint16_t h = 0;
  // Opening read-write works even though the program is running from this file.
  ASSERT_EQ(dos().open("C:\\SLEEP.EXE", dos_mode::kReadWrite, h), 0);
  std::uint32_t n = 0, pos = 0;
  char head[4] = {};
  ASSERT_EQ(dos().read(h, head, 4, n), 0);
  EXPECT_EQ(std::string(head, 4), original.substr(0, 4));
  // After "XY" is written at offset 1 and the file is cut at 100, the expected result is the first
  // 100 original bytes with bytes 1 and 2 replaced.
  ASSERT_EQ(dos().seek(h, 1, 0, pos), 0);
  ASSERT_EQ(dos().write(h, "XY", 2, n), 0);
  ASSERT_EQ(dos().seek(h, 100, 0, pos), 0);
  ASSERT_EQ(dos().truncate(h), 0);
  ASSERT_EQ(dos().close(h), 0);

  std::string expected = original.substr(0, 100);
  expected[1] = 'X';
  expected[2] = 'Y';
  EXPECT_EQ(slurp("C/SLEEP.EXE"), expected);
  // Signal 0 only checks that the process still exists.
  EXPECT_EQ(::kill(pid, 0), 0) << "the program still runs";
  ::kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // After close, the listing shows only SLEEP.EXE, so no private copy remains visible on the
  // drive.
  EXPECT_EQ(find("C:\\*.*", dos_attr::kAnyFile), std::vector<std::string>{"SLEEP.EXE"});
}

}  // namespace
}  // namespace qz::platform::testing
