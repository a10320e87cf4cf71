// Whole-process contender of the DOS-layer benchmarks (bench/dos_walk.sh times it against
// find). It makes the trees, and walks or lists one through the DOS services as drive C:
//
//   qz_bench_dos_walk tree DIR COUNT FANOUT FILES   make a tree of COUNT folders
//   qz_bench_dos_walk flat DIR COUNT                 make a folder of COUNT subfolders
//   qz_bench_dos_walk long DIR COUNT                 make a folder of COUNT long names
//   qz_bench_dos_walk walk DIR                       walk every folder, as the drive
//                                                    selection does (one search per level)
//   qz_bench_dos_walk list DIR                       list C:\*.* once
//
// walk and list print the folders entered (or entries listed) and the peak RSS.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_tree.hpp"
#include "platform/dos.hpp"
#include "platform/quiet_host.hpp"
#include "platform/runtime.hpp"

namespace {

using qz::platform::Dos;
namespace attr = qz::platform::dos_attr;

// Depth first, one search per level (levels 1 to 20, as the shell's walk). Returns the
// directories entered, the root included.
long walk(Dos& dos, qz::platform::Runtime& runtime) {
  std::array<qz::platform::DosFindState, 21> searches;
  std::array<bool, 21> started{};
  if (dos.chDir("C:\\") != 0) return 0;
  long entered = 1;
  int level = 1;
  qz::platform::DosFindEntry entry;
  for (;;) {
    const auto L = static_cast<std::size_t>(level);
    bool first = !started[L];
    started[L] = true;
    auto err = first ? dos.findFirst("*.*", attr::kAnyFile, searches[L], entry)
                     : dos.findNext(searches[L], entry);
    bool wentDown = false;
    for (; err == 0; first = false, err = dos.findNext(searches[L], entry)) {
      if (entry.name == "." || entry.name == "..") continue;
      if (level >= 20 || !entry.isDirectory()) continue;
      if (dos.chDir(entry.name) != 0) {
        runtime.ioResult();
        continue;
      }
      dos.getDir(0);
      ++entered;
      wentDown = true;
      break;
    }
    runtime.ioResult();
    if (wentDown) {
      ++level;
      started[static_cast<std::size_t>(level)] = false;
      continue;
    }
    if (level == 1) break;
    dos.chDir("..");
    --level;
  }
  return entered;
}

long list(Dos& dos, qz::platform::Runtime& runtime) {
  qz::platform::DosFindState search;
  qz::platform::DosFindEntry entry;
  long n = 0;
  for (auto err = dos.findFirst("C:\\*.*", attr::kAnyFile, search, entry); err == 0;
       err = dos.findNext(search, entry)) {
    ++n;
  }
  runtime.ioResult();
  return n;
}

int usage() {
  std::fprintf(stderr,
               "usage: qz_bench_dos_walk tree DIR COUNT FANOUT FILES | flat DIR COUNT |"
               " long DIR COUNT | walk DIR | list DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string mode = argv[1];
  const qz::bench::fs::path dir = argv[2];
  auto number = [&](int i) { return argc > i ? std::atoi(argv[i]) : 0; };
  if (mode == "tree") {
    qz::bench::buildTree(dir, number(3), number(4), number(5));
    return 0;
  }
  if (mode == "flat") {
    qz::bench::buildFlat(dir, number(3));
    return 0;
  }
  if (mode == "long") {
    qz::bench::buildLongNames(dir, number(3));
    return 0;
  }
  if (mode != "walk" && mode != "list") return usage();
  qz::platform::QuietHost host;
  qz::platform::Runtime runtime;
  Dos dos(qz::bench::driveC(dir), host, runtime);
  const long n = mode == "walk" ? walk(dos, runtime) : list(dos, runtime);
  std::printf("%ld %ld\n", n, qz::bench::peakRssKib());
  return n > 0 ? 0 : 1;
}
