// The drive selection's directory walk through the DOS services, against `find -type d` on
// the same tree. The walk keeps one directory search: after each subdirectory it returns
// from, it scans the parent again from its first entry and counts past the subdirectories
// it has entered already, so the listing cache carries the cost.
//
//   qz_bench_dos_walk [directories (10000)] [fan-out (10)] [files per directory (3)]

#include <array>
#include <cstdio>
#include <string>

#include "bench_tree.hpp"
#include "platform/dos.hpp"
#include "platform/quiet_host.hpp"
#include "platform/runtime.hpp"

namespace {

using qz::platform::Dos;
using namespace qz::bench;

// The walk as the drive selection runs it (levels 1 to 20, the network system-path test on
// every qualifying entry). Returns the directories entered, the root included.
int walk(Dos& dos, qz::platform::Runtime& runtime, const std::string& root) {
  namespace attr = qz::platform::dos_attr;
  std::array<std::uint16_t, 21> seen{};
  std::array<std::uint16_t, 21> visited{};
  const std::string home = dos.getDir(0);
  if (dos.chDir(root) != 0) return 0;
  std::string walkDir = dos.getDir(0);
  int entered = 1;
  int level = 1;
  qz::platform::DosFindState search;
  qz::platform::DosFindEntry entry;
  for (;;) {
    const auto L = static_cast<std::size_t>(level);
    seen[L] = 0;
    bool wentDown = false;
    std::string previous;
    auto err = dos.findFirst("*.*", attr::kAnyFile, search, entry);
    for (bool first = true; err == 0; first = false, err = dos.findNext(search, entry)) {
      if (!first && entry.name == previous) break;
      previous = entry.name;
      if ((first && entry.name == ".") || (!first && entry.name == "..")) continue;
      if (level >= 20) continue;
      const int bits = entry.attr & ~(attr::kReadOnly | attr::kHidden | attr::kSystem);
      if (bits != attr::kDirectory && bits != (attr::kDirectory | attr::kArchive)) continue;
      const std::string full = dos.fExpand(entry.name);
      const auto word = dos.deviceAttributes(static_cast<std::uint8_t>(full[0] - 'A' + 1));
      if (word && (*word & 0x1000) && full.compare(2, 7, "\\SYSTEM") == 0) continue;
      if (++seen[L] <= visited[L]) continue;
      ++visited[L];
      if (dos.chDir(entry.name) != 0) {
        runtime.ioResult();
        continue;
      }
      walkDir = dos.getDir(0);
      ++entered;
      wentDown = true;
      break;
    }
    runtime.ioResult();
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
  runtime.ioResult();
  return entered;
}

}  // namespace

int main(int argc, char** argv) {
  const TreeShape shape(argc, argv);
  const TreeDrive tree("qz-bench", shape);
  qz::platform::QuietHost host;

  Timing find;
  timeFind(tree.drive(), find);  // warms the host's caches for both contenders
  find = Timing{};
  for (int i = 0; i < 5; ++i) timeFind(tree.drive(), find);

  // A fresh layer each time: the cold walk pays for reading every listing once.
  Timing cold;
  Timing warm;
  int entered = 0;
  for (int i = 0; i < 5; ++i) {
    qz::platform::Runtime runtime;
    Dos dos(tree.config, host, runtime);
    for (Timing* t : {&cold, &warm}) {
      const auto start = Clock::now();
      const double cpu = selfCpuMs();
      entered = walk(dos, runtime, "C:\\");
      t->keepBest(msSince(start), selfCpuMs() - cpu);
    }
  }

  std::printf("tree: %d directories (fan-out %d, %d files each); best of 5 runs\n", shape.count,
              shape.fanOut, shape.files);
  std::printf("                       wall ms    cpu ms\n");
  std::printf("find -type d          %8.1f  %8.1f\n", find.wallMs, find.cpuMs);
  std::printf("DOS walk, cold layer  %8.1f  %8.1f   (%d directories entered)\n", cold.wallMs,
              cold.cpuMs, entered);
  std::printf("DOS walk, warm layer  %8.1f  %8.1f\n", warm.wallMs, warm.cpuMs);
  const double ratio = cold.wallMs / find.wallMs;
  std::printf("ratio cold walk / find: %.2f wall, %.2f cpu  (goal <= 3: %s)\n", ratio,
              cold.cpuMs / find.cpuMs, ratio <= 3.0 ? "met" : "missed");
  return entered == shape.count + 1 ? 0 : 1;
}
