// A file replaced through its DOS name keeps the host name that name stands for (an alias,
// or a host name in lower case), and its host mode bits: the ways programs replace files
// (write a temporary file, then rename it over the old one; erase and rename; erase and
// create) all land on the old host name.

#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos_fixture.hpp"

namespace qz::platform::testing {
namespace {

namespace fs = std::filesystem;

std::uint16_t writeNewFile(Dos& d, const std::string& path, const std::string& text) {
  std::uint16_t h = 0;
  if (const auto e = d.create(path, 0, h)) return e;
  std::uint32_t n = 0;
  d.write(h, text.data(), static_cast<std::uint32_t>(text.size()), n);
  return d.close(h);
}

class DosReplace : public DosTest {
 protected:
  std::uint16_t writeNew(const std::string& path, const std::string& text) {
    return writeNewFile(dos(), path, text);
  }

  std::vector<std::string> hostNames(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(host(folder))) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(DosReplace, ReplacementLandsOnTheHostNameBehindTheDosName) {
  const std::vector<std::pair<const char*, std::function<void(Dos&, const std::string&)>>> ways = {
      {"temporary file renamed over it",
       [](Dos& d, const std::string& path) {
         ASSERT_EQ(writeNewFile(d, "C:\\QZTMP000.$$$", "new"), 0);
         ASSERT_EQ(d.rename(path, "C:\\QZTMP001.$$$"), 0);
         ASSERT_EQ(d.rename("C:\\QZTMP000.$$$", path), 0);
         ASSERT_EQ(d.erase("C:\\QZTMP001.$$$"), 0);
       }},
      {"erased, then a copy renamed to it",
       [](Dos& d, const std::string& path) {
         ASSERT_EQ(writeNewFile(d, "C:\\PARTIAL.$$$", "new"), 0);
         ASSERT_EQ(d.erase(path), 0);
         ASSERT_EQ(d.rename("C:\\PARTIAL.$$$", path), 0);
       }},
      {"erased, then made again",
       [](Dos& d, const std::string& path) {
         ASSERT_EQ(d.erase(path), 0);
         ASSERT_EQ(writeNewFile(d, path, "new"), 0);
       }},
  };
  const std::vector<std::pair<std::string, std::string>> files = {
      {"My Program.com", "C:\\MYPROG~1.COM"},
      {"readme.txt", "C:\\README.TXT"},
  };
  for (const auto& [how, replace] : ways) {
    for (const auto& [hostName, dosPath] : files) {
      SCOPED_TRACE(std::string(how) + ": " + hostName);
      put("C/" + hostName, "old");
      fs::permissions(host("C/" + hostName), fs::perms(0750));
      replace(dos(), dosPath);
      EXPECT_EQ(hostNames("C"), std::vector<std::string>{hostName});
      EXPECT_EQ(slurp("C/" + hostName), "new");
      struct stat st {};
      ASSERT_EQ(::stat(host("C/" + hostName).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0750u);
      const std::string dosName = dosPath.substr(3);
      EXPECT_EQ(find("C:\\*.*", dos_attr::kAnyFile), std::vector<std::string>{dosName});
      std::uint8_t attr = 0;
      EXPECT_EQ(dos().getAttr(dosPath, attr), 0);
      EXPECT_EQ(attr, dos_attr::kArchive);
      fs::remove(host("C/" + hostName));
    }
  }
}

TEST_F(DosReplace, ANewFileUnderAnotherNameKeepsItsOwnName) {
  put("C/My Program.com", "old");
  ASSERT_EQ(dos().erase("C:\\MYPROG~1.COM"), 0);
  ASSERT_EQ(writeNew("C:\\OTHER.COM", "x"), 0);
  ASSERT_EQ(writeNew("C:\\SUB.COM", "x"), 0);
  EXPECT_EQ(hostNames("C"), (std::vector<std::string>{"OTHER.COM", "SUB.COM"}));
  // A folder elsewhere does not take the name either.
  put("C/D/KEEP");
  ASSERT_EQ(dos().rename("C:\\OTHER.COM", "C:\\D\\MYPROG~1.COM"), 0);
  EXPECT_TRUE(fs::exists(host("C/D/MYPROG~1.COM")));
}

}  // namespace
}  // namespace qz::platform::testing
