// The shell's own directory search (searchDirectories, as the drive selection runs it in
// tool mode, with the tree lines and the 500-record list) on a generated tree, against
// `find DIR -type d` on the same tree.
//
//   qz_bench_select_walk [directories (10000)] [fan-out (10)] [files per directory (3)]

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

#include "core/shell.hpp"
#include "platform/host_port.hpp"
#include "platform/machine.hpp"
#include "platform/machine_config.hpp"
#include "select/dir_search.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A host with nothing to deliver: no keys arrive, so the walk is never cut short.
class BenchHost : public qz::platform::HostPort {
 public:
  std::uint64_t elapsedMs() override { return 0; }
  std::uint32_t startTimeOfDayMs() override { return 0; }
  void startDate(std::uint16_t& y, std::uint8_t& m, std::uint8_t& d) override {
    y = 2026;
    m = 1;
    d = 1;
  }
  void idle() override {}
  void delay(std::uint32_t) override {}
  void poll() override {}
  void writeStdout(const std::string&) override {}
  qz::platform::ChildResult runChild(const qz::platform::ChildRequest&) override { return {}; }
};

// A breadth-first tree: every folder gets up to fanOut subfolders until count exist.
void buildTree(const fs::path& top, int count, int fanOut, int files) {
  std::deque<fs::path> queue{top};
  int made = 0;
  while (!queue.empty() && made < count) {
    const fs::path parent = queue.front();
    queue.pop_front();
    for (int f = 0; f < files; ++f) {
      const fs::path file = parent / ("file" + std::to_string(f) + ".txt");
      const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      if (fd >= 0) ::close(fd);
    }
    for (int i = 0; i < fanOut && made < count; ++i, ++made) {
      const fs::path dir = parent / ("dir" + std::to_string(i));
      ::mkdir(dir.c_str(), 0755);
      queue.push_back(dir);
    }
  }
}

double findMs(const fs::path& top) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string dir = top.string();
  char* argv[] = {const_cast<char*>("find"), const_cast<char*>(dir.c_str()),
                  const_cast<char*>("-type"), const_cast<char*>("d"), nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
    std::perror("find");
    std::exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto end = Clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One tool-mode search of C:\ followed by the closing of the tree lines.
void searchDriveC(qz::Shell& sh) {
  sh.st.selectionMode = 'T';
  sh.st.driveLetter = 'C';
  sh.st.driveSpec = "C:";
  sh.st.searchRoot = "C:\\";
  sh.st.lastSearchRoot.clear();  // never the kept list: every run walks the whole tree
  qz::searchDirectories(sh);
  qz::finishTree(sh);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int fanOut = argc > 2 ? std::atoi(argv[2]) : 10;
  const int files = argc > 3 ? std::atoi(argv[3]) : 3;

  std::string tmpl = (fs::temp_directory_path() / "qz-bench-select-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path top = tmpl;
  const fs::path drive = top / "C";
  fs::create_directories(drive);
  buildTree(drive, count, fanOut, files);

  qz::platform::MachineConfig config;
  qz::platform::DriveConfig c;
  c.letter = 'C';
  c.hostPath = drive;
  config.drives['C'] = c;
  config.mouse = false;
  BenchHost host;

  findMs(drive);  // warm the host's caches for both contenders
  double find = 1e9;
  for (int i = 0; i < 3; ++i) find = std::min(find, findMs(drive));

  // A fresh machine each time: the first search pays for reading every listing once; the
  // second one on the same machine finds the listings cached.
  double cold = 1e9;
  double warm = 1e9;
  int listed = 0;
  bool cappedCorrectly = true;
  for (int i = 0; i < 3; ++i) {
    qz::platform::Machine pc(config, host);
    qz::Shell sh(pc);
    sh.st.lastDriveLetter = 'C';
    auto start = Clock::now();
    searchDriveC(sh);
    cold = std::min(cold, msSince(start));
    listed = sh.st.dirCount;
    start = Clock::now();
    searchDriveC(sh);
    warm = std::min(warm, msSince(start));
    if (count + 1 >= qz::kMaxDirEntries &&
        sh.st.dirList[qz::kMaxDirEntries]->path.str() != qz::kTooManyDirs) {
      cappedCorrectly = false;
    }
  }
  std::error_code ec;
  fs::remove_all(top, ec);

  const double ratio = cold / find;
  std::printf("tree: %d directories (fan-out %d, %d files each)\n", count, fanOut, files);
  std::printf("find -type d:                 %8.1f ms\n", find);
  std::printf("searchDirectories, cold:      %8.1f ms  (%d records listed)\n", cold, listed);
  std::printf("searchDirectories, warm:      %8.1f ms\n", warm);
  std::printf("ratio (cold search / find): %.2f  (goal <= 3: %s)\n", ratio,
              ratio <= 3.0 ? "met" : "missed");
  const int expected = std::min(count + 1, qz::kMaxDirEntries);
  return listed == expected && cappedCorrectly ? 0 : 1;
}
