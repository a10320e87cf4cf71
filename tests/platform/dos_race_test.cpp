// The boundary under a race: while a second thread exchanges a drive folder (and an inside
// link) with a link leading outside as fast as it can, the layer opens, creates, renames,
// erases, makes folders and sets attributes through them thousands of times. Not one host
// file outside the drive's folder may be opened, created, changed or removed: the kernel
// reports every such access to an inotify watch on the outside folders, and their contents
// are compared as well.

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dos_fixture.hpp"

namespace qz::platform::testing {
namespace {

namespace fs = std::filesystem;

class DosRace : public DosTest {
 protected:
  void SetUp() override {
    for (const char* outside : {"outside", "outside2"}) {
      put(std::string(outside) + "/F.TXT", "SECRET");
      put(std::string(outside) + "/SUB/G.TXT", "SECRET");
    }
    put("C/D/F.TXT", "inside");
    put("C/D/SUB/G.TXT", "inside");
    put("C/D2/F.TXT", "inside");
    put("C/D2/SUB/G.TXT", "inside");
    fs::create_directory_symlink("../outside", host("C/L"));
    fs::create_directory_symlink("D2", host("C/IN"));
    fs::create_directory_symlink("../outside2", host("C/OUT"));
    before_ = outsideTree();
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch_, 0);
    for (const char* dir : {"outside", "outside/SUB", "outside2", "outside2/SUB"}) {
      ASSERT_GE(::inotify_add_watch(watch_, host(dir).c_str(), IN_ALL_EVENTS), 0);
    }
  }
  void TearDown() override {
    if (watch_ >= 0) ::close(watch_);
  }

  // Every outside entry with its contents.
  std::map<std::string, std::string> outsideTree() {
    std::map<std::string, std::string> out;
    for (const char* top : {"outside", "outside2"}) {
      for (const auto& e : fs::recursive_directory_iterator(host(top))) {
        const auto rel = fs::relative(e.path(), root()).string();
        out[rel] = e.is_regular_file() ? slurp(rel) : std::string("<dir>");
      }
    }
    return out;
  }

  // Events the kernel reported on the outside folders (their names, for the message).
  std::vector<std::string> outsideEvents() {
    std::vector<std::string> events;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t n = ::read(watch_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t off = 0; off < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
        events.push_back(std::to_string(ev->mask) + ":" + (ev->len ? ev->name : "."));
        off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
    return events;
  }

  std::map<std::string, std::string> before_;
  int watch_ = -1;
};

TEST_F(DosRace, SwappedFolderAndLinkNeverLeadOutside) {
  Dos& d = dos();
  const std::string c = host("C").string();
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  std::thread swapper([&] {
    const std::string folder = c + "/D", link = c + "/L", in = c + "/IN", out = c + "/OUT";
    while (!stop.load(std::memory_order_relaxed)) {
      ::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
      ::renameat2(AT_FDCWD, in.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE);
      swaps.fetch_add(1, std::memory_order_relaxed);
    }
  });

  int succeeded = 0;
  int secretsRead = 0;
  constexpr int kRounds = 250;
  for (int round = 0; round < kRounds; ++round) {
    for (const char* dir : {"C:\\D", "C:\\IN"}) {
      const std::string base(dir);
      std::uint16_t h = 0;
      for (const char* file : {"\\F.TXT", "\\SUB\\G.TXT"}) {
        for (std::uint8_t mode : {dos_mode::kRead, dos_mode::kReadWrite}) {
          if (d.open(base + file, mode, h) != 0) continue;
          ++succeeded;
          char buf[8] = {};
          std::uint32_t got = 0;
          d.read(h, buf, sizeof buf, got);
          if (std::string(buf, got) == "SECRET") ++secretsRead;
          d.close(h);
        }
      }
      std::uint32_t written = 0;
      if (d.create(base + "\\NEW.TXT", 0, h) == 0) {
        d.write(h, "new", 3, written);
        d.close(h);
      }
      if (d.create(base + "\\SUB\\NEW.TXT", 0, h) == 0) d.close(h);
      d.rename(base + "\\NEW.TXT", base + "\\NEW2.TXT");
      d.rename(base + "\\F.TXT", base + "\\SUB\\F2.TXT");
      d.rename(base + "\\SUB\\F2.TXT", base + "\\F.TXT");
      d.setAttr(base + "\\F.TXT", dos_attr::kHidden);
      d.setAttr(base + "\\F.TXT", 0);
      d.erase(base + "\\NEW2.TXT");
      d.erase(base + "\\SUB\\NEW.TXT");
      d.mkDir(base + "\\MADE");
      d.rmDir(base + "\\MADE");
      DosFindState state;
      DosFindEntry e;
      d.findFirst(base + "\\*.*", dos_attr::kAnyFile, state, e);
      pending();
    }
  }
  stop = true;
  swapper.join();

  EXPECT_GT(swaps.load(), 100) << "the folders were hardly swapped";
  EXPECT_GT(succeeded, 0) << "the layer never got through";
  EXPECT_EQ(secretsRead, 0);
  EXPECT_EQ(outsideEvents(), std::vector<std::string>{});
  EXPECT_EQ(outsideTree(), before_);
}

}  // namespace
}  // namespace qz::platform::testing
