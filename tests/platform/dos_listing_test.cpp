// The layer's own changes are written into its cached listings in place. Whatever it does,
// a search must return exactly what a layer that reads the folder afresh returns: the same
// names, aliases, order, attributes, sizes and stamps. Also: names given out in linear time
// are the names the first-free-number rule gives, and a link to a folder above itself stays
// invisible.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "dos_fixture.hpp"
#include "platform/cp437.hpp"
#include "platform/dos/dos_alias.hpp"
#include "platform/dos/dos_names.hpp"

namespace qz::platform::testing {
namespace {

namespace fs = std::filesystem;

class DosListing : public DosTest {
 protected:
  // Everything a search of the folder shows, as one text per entry.
  std::vector<std::string> shown(Dos& d, const std::string& pattern) {
    std::vector<std::string> out;
    DosFindState state;
    DosFindEntry e;
    for (auto err = d.findFirst(pattern, dos_attr::kAnyFile, state, e); err == 0;
         err = d.findNext(state, e)) {
      out.push_back(e.name + " " + std::to_string(e.attr()) + " " + std::to_string(e.size()) + " " +
                    std::to_string(e.date()) + " " + std::to_string(e.time()));
    }
    runtime.ioResult();
    return out;
  }
  std::vector<std::string> fresh(const std::string& pattern) {
    Runtime rt;
    Dos d(config, hostPort, rt);
    return shown(d, pattern);
  }
};

TEST_F(DosListing, ChangesInPlaceShowWhatAFreshReadShows) {
  // Aliases of one stem, a host name whose own 8.3 form another one took, lower case.
  put("C/Long Name 1.txt", "1");
  put("C/Long Name 2.txt", "22");
  put("C/Long Name 3.txt", "333");
  put("C/readme.txt", "r");
  put("C/README.TXT", "R");
  put("C/LONGNA~4.TXT", "4");
  put("C/SUB/X.TXT");
  for (const char* f : {"C", "C/SUB"}) ageFolder(f);
  Dos& d = dos();
  std::uint16_t h = 0;
  std::uint32_t n = 0;
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"create", [&] { ASSERT_EQ(d.create("C:\\NEW.TXT", 0, h), 0); }},
      {"write", [&] { ASSERT_EQ(d.write(h, "abcdef", 6, n), 0); }},
      {"close", [&] { ASSERT_EQ(d.close(h), 0); }},
      {"erase a plain name", [&] { ASSERT_EQ(d.erase("C:\\NEW.TXT"), 0); }},
      {"erase an alias", [&] { ASSERT_EQ(d.erase("C:\\LONGNA~1.TXT"), 0); }},
      {"erase the holder of a taken name", [&] { ASSERT_EQ(d.erase("C:\\README.TXT"), 0); }},
      {"create a name an alias wants",
       [&] {
         ASSERT_EQ(d.create("C:\\LONGNA~1.TXT", 0, h), 0);
         d.close(h);
       }},
      {"rename into a folder",
       [&] { ASSERT_EQ(d.rename("C:\\LONGNA~2.TXT", "C:\\SUB\\B.TXT"), 0); }},
      {"rename in place", [&] { ASSERT_EQ(d.rename("C:\\SUB\\X.TXT", "C:\\SUB\\Y.TXT"), 0); }},
      {"attributes", [&] { ASSERT_EQ(d.setAttr("C:\\SUB\\Y.TXT", dos_attr::kHidden), 0); }},
      {"read-only", [&] { ASSERT_EQ(d.setAttr("C:\\SUB\\B.TXT", dos_attr::kReadOnly), 0); }},
      {"make a folder", [&] { ASSERT_EQ(d.mkDir("C:\\NEWDIR"), 0); }},
      {"remove it", [&] { ASSERT_EQ(d.rmDir("C:\\NEWDIR"), 0); }},
      {"truncate",
       [&] {
         ASSERT_EQ(d.open("C:\\SUB\\Y.TXT", dos_mode::kReadWrite, h), 0);
         ASSERT_EQ(d.write(h, "xyz", 3, n), 0);
         ASSERT_EQ(d.write(h, "", 0, n), 0);
         ASSERT_EQ(d.close(h), 0);
       }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    for (const char* pattern : {"C:\\*.*", "C:\\SUB\\*.*"}) {
      EXPECT_EQ(shown(d, pattern), fresh(pattern)) << pattern;
    }
  }
}

TEST_F(DosListing, ALargeFolderCountedBeforeItIsReadListsWhatTheRuleGives) {
  // Enough long names that the folder is read twice: once to count, once to list.
  std::vector<std::string> hostNames;
  for (int i = 0; i < 4000; ++i)
    hostNames.push_back("Quarterly report " + std::to_string(i) + ".txt");
  for (const char* plain : {"QUARTE~1.TXT", "readme.txt", "README.TXT"}) hostNames.push_back(plain);
  for (const auto& name : hostNames) put("C/BIG/" + name);
  struct stat st {};
  ASSERT_EQ(::stat(host("C/BIG").c_str(), &st), 0);
  ASSERT_GT(st.st_size, 64 * 1024) << "the folder is too small to be counted first here";

  std::sort(hostNames.begin(), hostNames.end());
  std::vector<std::string> expected = assignDosNames(hostNames);
  std::sort(expected.begin(), expected.end(), dosname::lessInListingOrder);
  EXPECT_EQ(find("C:\\BIG\\*.*", 0), expected);
}

TEST_F(DosListing, ASearchKeepsTheListingItBeganWith) {
  put("C/A.TXT");
  put("C/B.TXT");
  ageFolder("C");
  DosFindState state;
  DosFindEntry e;
  ASSERT_EQ(dos().findFirst("C:\\*.*", 0, state, e), 0);
  EXPECT_EQ(e.name, "A.TXT");
  ASSERT_EQ(dos().erase("C:\\B.TXT"), 0);
  ASSERT_EQ(dos().findNext(state, e), 0);
  EXPECT_EQ(e.name, "B.TXT");
  EXPECT_EQ(find("C:\\*.*", 0), std::vector<std::string>{"A.TXT"});
}

TEST_F(DosListing, AHostChangeInTheSameTickAsALayerChangeIsSeen) {
  // The folder's stamp lies ahead of the clock, so its listing is racy. After a change of
  // the layer, the host changes the folder and puts the stamp back: only the names and
  // inodes in the folder can tell the listing is stale.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
  };
  const std::vector<Case> cases = {
      {"nothing", [](const fs::path&) {}},
      {"replaced by a rename",
       [&](const fs::path& dir) {
         std::ofstream(dir / "new.tmp") << "newer content";
         fs::rename(dir / "new.tmp", dir / "A.TXT");
       }},
      {"created", [&](const fs::path& dir) { std::ofstream(dir / "C.TXT") << "c"; }},
      {"removed", [&](const fs::path& dir) { fs::remove(dir / "KEEP.TXT"); }},
      {"replaced by a folder",
       [&](const fs::path& dir) {
         fs::remove(dir / "KEEP.TXT");
         fs::create_directory(dir / "KEEP.TXT");
       }},
      {"a link added", [&](const fs::path& dir) { fs::create_symlink("A.TXT", dir / "L.TXT"); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "C/D" + std::to_string(++n);
    const std::string pattern = "C:\\D" + std::to_string(n) + "\\*.*";
    put(folder + "/A.TXT", "old");
    put(folder + "/B.TXT", "b");
    put(folder + "/KEEP.TXT", "k");
    timespec ahead{};
    clock_gettime(CLOCK_REALTIME, &ahead);
    ahead.tv_sec += 3600;
    const timespec times[2] = {{0, UTIME_OMIT}, ahead};
    ASSERT_EQ(::utimensat(AT_FDCWD, host(folder).c_str(), times, 0), 0);
    ASSERT_EQ(shown(dos(), pattern), fresh(pattern));

    ASSERT_EQ(dos().erase("C:\\D" + std::to_string(n) + "\\B.TXT"), 0);
    struct stat afterLayer {};
    ASSERT_EQ(::stat(host(folder).c_str(), &afterLayer), 0);
    c.change(host(folder));
    const timespec back[2] = {{0, UTIME_OMIT}, afterLayer.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, host(folder).c_str(), back, 0), 0);
    EXPECT_EQ(shown(dos(), pattern), fresh(pattern));
  }
}

TEST_F(DosListing, ALinkToAFolderAboveItselfIsInvisible) {
  put("C/DIR/F.TXT");
  put("C/OTHER/G.TXT");
  fs::create_directory_symlink("..", host("C/DIR/PARENT"));
  fs::create_directory_symlink(".", host("C/DIR/SELF"));
  fs::create_directory_symlink(host("C"), host("C/DIR/ROOT"));
  fs::create_directory_symlink("../OTHER", host("C/DIR/SIDE"));
  EXPECT_EQ(find("C:\\DIR\\*.*", dos_attr::kAnyFile),
            (std::vector<std::string>{".", "..", "F.TXT", "SIDE"}));
  std::uint16_t h = 0;
  EXPECT_EQ(dos().open("C:\\DIR\\PARENT\\DIR\\F.TXT", 0, h), dos_error::kPathNotFound);
  pending();
  EXPECT_EQ(dos().open("C:\\DIR\\SIDE\\G.TXT", 0, h), 0);
  dos().close(h);
}

// The first free number of each stem, found by trying every number from 1: the rule the
// names must follow.
std::vector<std::string> firstFreeNames(const std::vector<std::string>& sorted) {
  std::vector<std::string> names(sorted.size());
  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (auto plain = plainDosName(sorted[i]); plain && taken.insert(*plain).second) {
      names[i] = *plain;
    }
  }
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (!names[i].empty()) continue;
    const std::string cp = utf8ToCp437(sorted[i]);
    std::string_view s = cp;
    while (!s.empty() && s.front() == '.') s.remove_prefix(1);
    const auto dot = s.rfind('.');
    auto part = [](std::string_view p, std::size_t max) {
      std::string out;
      for (char c : p) {
        if (out.size() == max) break;
        if (c == ' ' || c == '.') continue;
        const char u = dosname::upper(c);
        out.push_back(dosname::isNameChar(u) ? u : '_');
      }
      return out;
    };
    std::string base = part(s.substr(0, dot), 8);
    if (base.empty()) base = "_";
    const std::string ext = dot == std::string_view::npos ? "" : part(s.substr(dot + 1), 3);
    for (unsigned n = 1;; ++n) {
      const std::string tail = "~" + std::to_string(n);
      std::string name = base.substr(0, 8 - tail.size()) + tail + (ext.empty() ? "" : "." + ext);
      if (taken.insert(name).second) {
        names[i] = name;
        break;
      }
    }
  }
  return names;
}

TEST(DosAliasRule, LinearNamesAreTheFirstFreeNames) {
  std::mt19937 rng(16);
  const std::vector<std::string> stems = {"Long Name ",    "Long Nam", "LongNameX",  "Lo",
                                          "Report March ", "REPORT~1", "Ab Cd Ef Gh"};
  const std::vector<std::string> exts = {".txt", ".TXT", "", ".text", ".com"};
  std::vector<std::string> names;
  for (int i = 0; i < 1500; ++i) {
    std::string n = stems[rng() % stems.size()];
    if (rng() % 3) n += std::to_string(rng() % 2000);
    n += exts[rng() % exts.size()];
    names.push_back(n);
  }
  // Plain names that sit where aliases would go.
  for (const char* plain : {"LONGNA~1.TXT", "LONGNA~3.TXT", "LONGN~10.TXT", "REPORT~2.COM"}) {
    names.push_back(plain);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(assignDosNames(names), firstFreeNames(names));

  // One stem, many names: 1 to 9, then 10 to 99 with a shorter base, and so on.
  std::vector<std::string> many;
  for (int i = 0; i < 1001; ++i)
    many.push_back("Invoice number " + std::to_string(10000 + i) + ".dat");
  std::sort(many.begin(), many.end());
  const auto got = assignDosNames(many);
  EXPECT_EQ(got[0], "INVOIC~1.DAT");
  EXPECT_EQ(got[9], "INVOI~10.DAT");
  EXPECT_EQ(got[99], "INVO~100.DAT");
  EXPECT_EQ(got[999], "INV~1000.DAT");
  EXPECT_EQ(got, firstFreeNames(many));
}

}  // namespace
}  // namespace qz::platform::testing
