#pragma once
// What the directory-walk benchmarks share: generated host trees, and a machine description
// with one such tree as drive C.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

#include "platform/machine_config.hpp"

namespace qz::bench {

namespace fs = std::filesystem;

inline void touch(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd >= 0) ::close(fd);
}

// A breadth-first tree: every folder gets up to fanOut subfolders until count exist below
// the top, and every folder holds the given number of empty files.
inline void buildTree(const fs::path& top, int count, int fanOut, int files) {
  fs::create_directories(top);
  std::deque<fs::path> queue{top};
  int made = 0;
  while (!queue.empty()) {
    const fs::path parent = queue.front();
    queue.pop_front();
    for (int f = 0; f < files; ++f) touch(parent / ("file" + std::to_string(f) + ".txt"));
    for (int i = 0; i < fanOut && made < count; ++i, ++made) {
      const fs::path dir = parent / ("dir" + std::to_string(i));
      ::mkdir(dir.c_str(), 0755);
      queue.push_back(dir);
    }
  }
}

// One folder with count subfolders (8.3 names).
inline void buildFlat(const fs::path& top, int count) {
  fs::create_directories(top);
  for (int i = 0; i < count; ++i) ::mkdir((top / ("D" + std::to_string(i))).c_str(), 0755);
}

// One folder with count empty files whose names are too long for 8.3: every one gets an
// alias, most of them of a single stem.
inline void buildLongNames(const fs::path& top, int count) {
  fs::create_directories(top);
  for (int i = 0; i < count; ++i) touch(top / ("Invoice number " + std::to_string(i) + ".txt"));
}

// A machine whose drive C is the given host folder.
inline platform::MachineConfig driveC(const fs::path& folder) {
  platform::MachineConfig config;
  platform::DriveConfig c;
  c.letter = 'C';
  c.hostPath = folder;
  config.drives['C'] = c;
  config.mouse = false;
  return config;
}

// The peak resident set of this process (VmHWM), in KiB, or -1.
inline long peakRssKib() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(f);
  return kib;
}

}  // namespace qz::bench
