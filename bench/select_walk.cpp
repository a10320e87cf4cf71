// Whole-process contender of bench/select_walk.sh: the shell's own directory search
// (searchDirectories in tool mode, with the tree lines and the 500-record list) on a machine
// whose drive C is DIR. Prints the records listed and the peak RSS (VmHWM, KiB).
//
//   qz_bench_select_walk DIR

#include <cstdio>

#include "bench_tree.hpp"
#include "core/shell.hpp"
#include "platform/machine.hpp"
#include "platform/quiet_host.hpp"
#include "select/dir_search.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qz_bench_select_walk DIR\n");
    return 2;
  }
  // No keys arrive, so the walk is never cut short.
  qz::platform::QuietHost host;
  qz::platform::Machine pc(qz::bench::driveC(argv[1]), host);
  qz::Shell sh(pc);
  sh.st.lastDriveLetter = 'C';
  sh.st.selectionMode = 'T';
  sh.st.driveLetter = 'C';
  sh.st.driveSpec = "C:";
  sh.st.searchRoot = "C:\\";
  sh.st.lastSearchRoot.clear();
  qz::searchDirectories(sh);
  qz::finishTree(sh);
  std::printf("%d %ld\n", static_cast<int>(sh.st.dirCount), qz::bench::peakRssKib());
  return sh.st.dirCount > 0 ? 0 : 1;
}
