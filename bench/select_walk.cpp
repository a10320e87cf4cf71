// The shell's own directory search (searchDirectories, as the drive selection runs it in
// tool mode, with the tree lines and the 500-record list) on a generated tree, against
// `find DIR -type d` on the same tree.
//
//   qz_bench_select_walk [directories (10000)] [fan-out (10)] [files per directory (3)]

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench_tree.hpp"
#include "core/shell.hpp"
#include "platform/machine.hpp"
#include "platform/quiet_host.hpp"
#include "select/dir_search.hpp"

namespace {

using namespace qz::bench;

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
  const TreeShape shape(argc, argv);
  TreeDrive tree("qz-bench-select", shape);
  tree.config.mouse = false;
  // No keys arrive, so the walk is never cut short.
  qz::platform::QuietHost host;

  Timing find;
  timeFind(tree.drive(), find);  // warm the host's caches for both contenders
  find = Timing{};
  for (int i = 0; i < 3; ++i) timeFind(tree.drive(), find);

  // A fresh machine each time: the first search pays for reading every listing once; the
  // second one on the same machine finds the listings cached.
  double cold = 1e9;
  double warm = 1e9;
  int listed = 0;
  bool cappedCorrectly = true;
  for (int i = 0; i < 3; ++i) {
    qz::platform::Machine pc(tree.config, host);
    qz::Shell sh(pc);
    sh.st.lastDriveLetter = 'C';
    auto start = Clock::now();
    searchDriveC(sh);
    cold = std::min(cold, msSince(start));
    listed = sh.st.dirCount;
    start = Clock::now();
    searchDriveC(sh);
    warm = std::min(warm, msSince(start));
    if (shape.count + 1 >= qz::kMaxDirEntries &&
        sh.st.dirList[qz::kMaxDirEntries]->path.str() != qz::kTooManyDirs) {
      cappedCorrectly = false;
    }
  }

  const double ratio = cold / find.wallMs;
  std::printf("tree: %d directories (fan-out %d, %d files each)\n", shape.count, shape.fanOut,
              shape.files);
  std::printf("find -type d:                 %8.1f ms\n", find.wallMs);
  std::printf("searchDirectories, cold:      %8.1f ms  (%d records listed)\n", cold, listed);
  std::printf("searchDirectories, warm:      %8.1f ms\n", warm);
  std::printf("ratio (cold search / find): %.2f  (goal <= 3: %s)\n", ratio,
              ratio <= 3.0 ? "met" : "missed");
  const int expected = std::min(shape.count + 1, qz::kMaxDirEntries);
  return listed == expected && cappedCorrectly ? 0 : 1;
}
