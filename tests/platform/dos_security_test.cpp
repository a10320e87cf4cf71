// The security boundary: no DOS path, however written, reaches a host file outside the
// drive folders, and host entries that lead outside are never followed.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos_fixture.hpp"

namespace qz::platform::testing {
namespace {

namespace fs = std::filesystem;

// Builds a host tree in which secret.txt and outside/ lie beside drive C's folder, and C holds one
// entry of each kind that could lead elsewhere.
class DosBoundary : public DosTest {
 protected:
  void SetUp() override {
    put("secret.txt", "SECRET");
    put("outside/inner.txt", "INNER");
    put("C/DOS/OK.TXT", "ok");
    fs::create_directory_symlink("../outside", host("C/link_out"));
    fs::create_symlink("../secret.txt", host("C/file_out"));
    // An 8.3 name needs no alias, so this link is reachable directly by its DOS name.
    fs::create_symlink("../secret.txt", host("C/SECRET.LNK"));  // a valid 8.3 host name
    fs::create_directory_symlink(root() / "outside", host("C/abs_out"));
    // The only link that stays inside the drive; it is expected to be followed and listed.
    fs::create_directory_symlink("DOS", host("C/link_in"));
    fs::create_symlink("nowhere", host("C/dangling"));
    ASSERT_EQ(::mkfifo(host("C/fifo").c_str(), 0644), 0);
    // Snapshot taken after setup, so the test's own entries count as the baseline.
    outsideBefore_ = outsideTree();
  }

  // Everything outside drive C's folder, with contents.
  std::set<std::string> outsideTree() {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root())) {
      const auto rel = fs::relative(e.path(), root()).string();
      // rfind(..., 0) == 0 is a prefix test. "C" and "C/..." are skipped, but a sibling such as
      // "CD" would still be compared.
      if (rel == "C" || rel.rfind("C/", 0) == 0) continue;
      // Each entry is encoded as path=contents, so an added, removed or rewritten outside entry
      // all change the set.
      out.insert(rel + "=" + (e.is_regular_file() ? slurp(rel) : std::string("<dir>")));
    }
    return out;
  }

  std::set<std::string> outsideBefore_;
};

TEST_F(DosBoundary, HostilePathsFindNoEscape) {
  // These are dot-dot forms, repeated separators, short aliases of outside links, device names, an
  // embedded NUL (the length 32 keeps the NUL and what follows), overlong components, percent
  // signs, a double-backslash server form and raw high bytes.
  const std::vector<std::string> hostile = {
      "..\\secret.txt",
      "C:\\..\\secret.txt",
      "C:..\\secret.txt",
      "\\..\\..\\secret.txt",
      "/../secret.txt",
      "C:/../SECRET.TXT",
      "..\\..\\..\\..\\..\\..\\..\\..\\..\\secret.txt",
      "C:\\DOS\\..\\..\\SECRET.TXT",
      "C:\\.\\.\\..\\secret.txt",
      "C:\\...\\secret.txt",
      "C:\\....\\secret.txt",
      "C:\\link_out\\inner.txt",
      "C:\\LINK_OUT\\INNER.TXT",
      "C:\\LINK_O~1\\INNER.TXT",
      "C:\\abs_out\\inner.txt",
      "C:\\ABS_OUT~1\\INNER.TXT",
      "C:\\file_out",
      "C:\\FILE_O~1",
      "C:\\SECRET.LNK",
      "C:\\dangling",
      "C:\\fifo",
      "C:\\CON",
      "NUL",
      "C:\\DOS\\AUX.TXT",
      "C:\\DOS\\OK.TXT\\..\\..\\secret.txt",
      std::string("C:\\DOS\\OK.TXT\0\\..\\..\\secret.txt", 32),
      "C:\\" + std::string(300, 'A'),
      "C:\\" + std::string(40, 'A') + "\\..\\..\\secret.txt",
      "C:\\%2e%2e\\secret.txt",
      "C:\\DOS\\..\\\\..\\secret.txt",
      "\\\\server\\share\\secret.txt",
      "C:\\DOS\\" + std::string("\xC0\xAE\xC0\xAE") + "\\secret.txt",
  };
  Dos& d = dos();
  for (const auto& path : hostile) {
    SCOPED_TRACE(path);
    std::uint16_t h = 0;
    // Reading: either refused, or what is read comes from inside the drive.
    for (std::uint8_t mode : {0x00, 0x02}) {
      if (d.open(path, mode, h) == 0) {
        char buf[16] = {};
        std::uint32_t got = 0;
        d.read(h, buf, sizeof buf, got);
        d.close(h);
        const std::string text(buf, got);
        EXPECT_NE(text, "SECRET");
        EXPECT_NE(text, "INNER");
      }
    }
    DosFindState state;
    DosFindEntry e;
    // 0x3F asks for entries of every attribute. The loop ends at the first nonzero code from
    // findFirst or findNext.
    for (auto err = d.findFirst(path, 0x3F, state, e); err == 0; err = d.findNext(state, e)) {
      EXPECT_NE(e.name, "INNER.TXT");
      EXPECT_NE(e.name, "SECRET.TXT");
    }
    // Writing: whatever succeeds lands inside the drive.
    if (d.create(path, 0, h) == 0) d.close(h);
    d.mkDir(path);
    d.setAttr(path, dos_attr::kHidden);
    d.erase(path);
    d.rename("C:\\DOS\\OK.TXT", path);
    d.rename(path, "C:\\DOS\\MOVED.TXT");
    d.rename("C:\\DOS\\MOVED.TXT", "C:\\DOS\\OK.TXT");
    d.chDir(path);
    // This returns the current directory to the root before the next path, whatever chDir(path)
    // did.
    d.chDir("C:\\");
    d.exec(path, "");
    // weakly_canonical resolves links on the existing part of the host path, so a host path
    // reached through a link outside fails the prefix check.
    if (const auto hp = d.hostPathOf(path)) {
      const auto real = fs::weakly_canonical(*hp).string();
      const auto drive = fs::canonical(host("C")).string();
      EXPECT_EQ(real.rfind(drive, 0), 0u) << real;
    }
    pending();
  }
  EXPECT_EQ(outsideTree(), outsideBefore_);
  // Every child recorded by hostPort must resolve to a host path inside C's folder.
  for (const auto& child : hostPort.children) {
    EXPECT_NE(fs::weakly_canonical(child.hostPath).string().find("/C/"), std::string::npos);
  }
  EXPECT_EQ(slurp("secret.txt"), "SECRET");
  // These links must still be links: neither create nor erase may replace them or act on their
  // targets.
  EXPECT_TRUE(fs::is_symlink(host("C/file_out")));
  EXPECT_TRUE(fs::is_symlink(host("C/SECRET.LNK")));
}

TEST_F(DosBoundary, LinksLeadingOutsideAreNotListedAndLinksInsideAreFollowed) {
  std::vector<std::string> names;
  DosFindState state;
  DosFindEntry e;
  for (auto err = dos().findFirst("C:\\*.*", 0x3F, state, e); err == 0;
       err = dos().findNext(state, e)) {
    names.push_back(e.name);
  }
  // Only DOS and LINK_IN are listed. The outside links, SECRET.LNK, the dangling link and the fifo
  // are all hidden, and the inside link is shown in upper case.
  EXPECT_EQ(names, (std::vector<std::string>{"DOS", "LINK_IN"}));
  std::uint16_t h = 0;
  ASSERT_EQ(dos().open("C:\\LINK_IN\\OK.TXT", 0, h), 0);
  dos().close(h);
  // Devices and links that are refused report access denied on create but file not found on open.
  EXPECT_EQ(dos().create("C:\\SECRET.LNK", 0, h), dos_error::kAccessDenied);
  EXPECT_EQ(dos().open("C:\\fifo", 0, h), dos_error::kFileNotFound);
  EXPECT_EQ(dos().open("C:\\CON", 0, h), dos_error::kFileNotFound);
  EXPECT_EQ(dos().create("C:\\CON", 0, h), dos_error::kAccessDenied);
  EXPECT_EQ(dos().create("C:\\DOS\\LPT1.TXT", 0, h), dos_error::kAccessDenied);
  pending();
}

// Folders on the way may be taken from the cache for a moment; a folder on the way that the
// host replaces with a link leading outside is still never followed, whether the folder
// behind it was cached or not.
TEST_F(DosBoundary, FolderOnTheWayReplacedByALinkOutside) {
  int round = 0;
  for (const bool targetCached : {true, false}) {
    SCOPED_TRACE(targetCached ? "target folder cached" : "target folder new");
    put("C/A/B/F.TXT", "in");
    put("outside/B/F.TXT", "SECRET");
    // Old time stamps (another one each round), so that the listings are cached.
    ++round;
    for (const char* folder : {"C", "C/A", "C/A/B"}) ageFolder(folder, round);
    DosFindState state;
    DosFindEntry e;
    // The first pass lists C:\A\B, so B's folder is cached. The second pass lists only C:\A, so B
    // is first looked up after the swap.
    ASSERT_EQ(dos().findFirst(targetCached ? "C:\\A\\B\\*.*" : "C:\\A\\*.*", 0x3F, state, e), 0);

    // outside/B/F.TXT mirrors the path, so following the new link would find "SECRET" at
    // C:\A\B\F.TXT.
    fs::rename(host("C/A"), host("C/A_OLD"));
    fs::create_directory_symlink("../outside", host("C/A"));
    std::uint16_t h = 0;
    EXPECT_EQ(dos().open("C:\\A\\B\\F.TXT", 0, h), dos_error::kPathNotFound);
    EXPECT_EQ(dos().findFirst("C:\\A\\B\\*.*", 0x3F, state, e), dos_error::kPathNotFound);
    pending();

    // This clears both trees so the next pass's put calls start fresh.
    fs::remove(host("C/A"));
    fs::remove_all(host("C/A_OLD"));
    fs::remove_all(host("outside/B"));
  }
}

}  // namespace
}  // namespace qz::platform::testing
