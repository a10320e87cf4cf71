#pragma once
// What the directory-walk benchmarks share: a generated tree of folders on a temporary
// drive C, and `find DIR -type d` timed on it as the yardstick.
//
//   <benchmark> [directories (10000)] [fan-out (10)] [files per directory (3)]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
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
#include <system_error>

#include "platform/machine_config.hpp"
#include "support/temp_folder.hpp"

extern char** environ;

namespace qz::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The best wall and processor time of several runs.
struct Timing {
  double wallMs = 1e18;
  double cpuMs = 1e18;  // user and system time: steadier than wall time on a busy machine
  void keepBest(double wall, double cpu) {
    wallMs = std::min(wallMs, wall);
    cpuMs = std::min(cpuMs, cpu);
  }
};

inline double cpuMsOf(const rusage& r) {
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 +
         (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

inline double selfCpuMs() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return cpuMsOf(r);
}

// The shape of the tree, from the command line.
struct TreeShape {
  int count = 10000;  // directories below the top
  int fanOut = 10;    // subfolders of each folder
  int files = 3;      // empty files in each folder

  TreeShape(int argc, char** argv) {
    if (argc > 1) count = std::atoi(argv[1]);
    if (argc > 2) fanOut = std::atoi(argv[2]);
    if (argc > 3) files = std::atoi(argv[3]);
  }
};

// A breadth-first tree: every folder gets up to fanOut subfolders until count exist, and
// every folder holds the given number of empty files.
inline void buildTree(const fs::path& top, const TreeShape& shape) {
  std::deque<fs::path> queue{top};
  int made = 0;
  while (!queue.empty()) {
    const fs::path parent = queue.front();
    queue.pop_front();
    for (int f = 0; f < shape.files; ++f) {
      const fs::path file = parent / ("file" + std::to_string(f) + ".txt");
      const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      if (fd >= 0) ::close(fd);
    }
    for (int i = 0; i < shape.fanOut && made < shape.count; ++i, ++made) {
      const fs::path dir = parent / ("dir" + std::to_string(i));
      ::mkdir(dir.c_str(), 0755);
      queue.push_back(dir);
    }
  }
}

// The generated tree in a temporary folder (removed again at the end), as drive C of a
// machine configuration.
class TreeDrive {
 public:
  TreeDrive(const std::string& prefix, const TreeShape& shape) : top_(prefix) {
    drive_ = top_.path() / "C";
    fs::create_directories(drive_);
    buildTree(drive_, shape);
    platform::DriveConfig c;
    c.letter = 'C';
    c.hostPath = drive_;
    config.drives['C'] = c;
  }
  TreeDrive(const TreeDrive&) = delete;
  TreeDrive& operator=(const TreeDrive&) = delete;

  const fs::path& drive() const { return drive_; }

  platform::MachineConfig config;

 private:
  test::TempFolder top_;
  fs::path drive_;
};

// One run of `find DIR -type d` (output discarded); keeps its best wall and processor time.
inline void timeFind(const fs::path& top, Timing& t) {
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
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double wall = msSince(start);
  posix_spawn_file_actions_destroy(&actions);
  t.keepBest(wall, cpuMsOf(usage));
}

}  // namespace qz::bench
