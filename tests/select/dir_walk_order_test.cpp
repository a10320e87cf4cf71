// The walk keeps one search per level. On a tree that does not change while it runs, it
// must visit the same directories in the same order, and build the same list, as a walk
// that scans each parent again from its first entry and counts past the subdirectories it
// has entered (the reference below).

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "select_fixture.hpp"

namespace qz::test {
namespace {

namespace fs = std::filesystem;
namespace attr = platform::dos_attr;

// The re-scanning walk, through the DOS services: the directories it enters, in order.
std::vector<std::string> rescanWalk(Shell& sh, const std::string& root) {
  auto& dos = sh.pc.dos;
  std::vector<std::string> out;
  std::array<int, kMaxWalkLevel + 1> seen{};
  std::array<int, kMaxWalkLevel + 1> visited{};
  const std::string home = dos.getDir(0);
  if (dos.chDir(root) != 0) return out;
  out.push_back(dos.getDir(0));
  int level = 1;
  for (;;) {
    const auto L = static_cast<std::size_t>(level);
    seen[L] = 0;
    bool wentDown = false;
    std::string previous;
    platform::DosFindState search;
    platform::DosFindEntry e;
    auto err = dos.findFirst("*.*", attr::kAnyFile, search, e);
    for (bool first = true; err == 0; first = false, err = dos.findNext(search, e)) {
      if (!first && e.name == previous) break;
      previous = e.name;
      if ((first && e.name == ".") || (!first && e.name == "..")) continue;
      if (level >= kMaxWalkLevel) continue;
      const int bits = e.attr() & ~(attr::kReadOnly | attr::kHidden | attr::kSystem);
      if (bits != attr::kDirectory && bits != (attr::kDirectory | attr::kArchive)) continue;
      if (++seen[L] <= visited[L]) continue;
      ++visited[L];
      if (dos.chDir(e.name) != 0) {
        sh.pc.runtime.ioResult();
        continue;
      }
      out.push_back(dos.getDir(0));
      wentDown = true;
      break;
    }
    sh.pc.runtime.ioResult();
    if (wentDown) {
      ++level;
      visited[static_cast<std::size_t>(level)] = 0;
      continue;
    }
    if (level == 1) break;
    dos.chDir("..");
    visited[L] = 0;
    --level;
  }
  dos.chDir(home);
  sh.pc.runtime.ioResult();
  return out;
}

class DirWalkOrder : public SelectTest {
 protected:
  void hostDir(const std::string& relative) {
    fs::create_directories(fs::path(tm.hostPath("C:\\")) / relative);
  }
  void hostFile(const std::string& relative) {
    const fs::path p = fs::path(tm.hostPath("C:\\")) / relative;
    fs::create_directories(p.parent_path());
    std::FILE* f = std::fopen(p.c_str(), "w");
    if (f) std::fclose(f);
  }
};

TEST_F(DirWalkOrder, SearchPerLevelVisitsWhatTheRescanVisits) {
  fs::remove_all(tm.hostPath("C:\\QZ"));
  // Folders and files interleaved in listing order, long names with aliases, a chain deeper
  // than the walk goes, a wide folder, links inside the drive (one to a folder above
  // itself, which stays invisible), and read-only and hidden folders.
  unsigned seed = 7;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int i = 0; i < 6; ++i) {
    const std::string top = "T" + std::to_string(i);
    hostFile(top + "/A" + std::to_string(i) + ".TXT");
    for (unsigned j = 0, n = 1 + next(5); j < n; ++j) {
      const std::string mid = top + "/M" + std::to_string(j);
      hostDir(mid);
      hostFile(mid + "/F.TXT");
      for (unsigned k = 0, m = next(4); k < m; ++k) hostDir(mid + "/S" + std::to_string(k));
      if (next(3) == 0) hostDir(mid + "/Long folder name " + std::to_string(j));
    }
  }
  std::string deep = "DEEP";
  for (int i = 0; i < kMaxWalkLevel + 3; ++i) deep += "/" + std::string(1, char('A' + i));
  hostDir(deep);
  for (int i = 0; i < 60; ++i) {
    hostDir("WIDE/D" + std::to_string(i));
    if (i % 7 == 0) hostFile("WIDE/F" + std::to_string(i) + ".DAT");
  }
  const fs::path c = tm.hostPath("C:\\");
  fs::create_directory_symlink("../T1", c / "T0/INSIDE");
  fs::create_directory_symlink("..", c / "T2/PARENT");
  Shell& sh = up();
  ASSERT_EQ(sh.pc.dos.setAttr("C:\\T3", attr::kHidden), 0);
  ASSERT_EQ(sh.pc.dos.setAttr("C:\\T4", attr::kReadOnly), 0);

  const std::vector<std::string> expected = rescanWalk(sh, "C:\\");
  ASSERT_GT(expected.size(), 100u);
  ASSERT_LT(expected.size(), static_cast<std::size_t>(kMaxDirEntries));
  EXPECT_NE(std::find(expected.begin(), expected.end(), "C:\\T0\\INSIDE\\M0"), expected.end());
  for (const auto& dir : expected) EXPECT_EQ(dir.find("PARENT"), std::string::npos) << dir;

  search(sh, 'C');
  ASSERT_EQ(sh.st.dirCount, static_cast<int>(expected.size()));
  for (int k = 1; k <= sh.st.dirCount; ++k) {
    std::string listed = sh.st.dirList[static_cast<std::size_t>(k)]->path.str();
    if (k == 1) listed = listed.substr(0, listed.find(" (ALL)"));
    const std::string& want = expected[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(listed, want.substr(0, listed.size())) << "record " << k;
  }
  EXPECT_EQ(sh.pc.runtime.ioResult(), 0);
}

}  // namespace
}  // namespace qz::test
