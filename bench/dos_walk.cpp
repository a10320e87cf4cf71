// The drive selection's directory walk through the DOS services, against `find -type d` on
// the same tree. The walk keeps one directory search: after each subdirectory it returns
// from, it scans the parent again from its first entry and counts past the subdirectories
// it has entered already, so the listing cache carries the cost.
//
//   qz_bench_dos_walk [directories (10000)] [fan-out (10)] [files per directory (3)]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos.hpp"
#include "platform/host_port.hpp"
#include "platform/machine_config.hpp"
#include "platform/runtime.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qz::platform::Dos;
using Clock = std::chrono::steady_clock;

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

// A breadth-first tree: every folder gets up to fanOut subfolders until count exist, and
// every folder holds the given number of empty files.
void buildTree(const fs::path& top, int count, int fanOut, int files) {
  std::deque<fs::path> queue{top};
  int made = 0;
  while (!queue.empty()) {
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

struct Timing {
  double wallMs = 1e18;
  double cpuMs = 1e18;  // user and system time: steadier than wall time on a busy machine
  void keepBest(double wall, double cpu) {
    wallMs = std::min(wallMs, wall);
    cpuMs = std::min(cpuMs, cpu);
  }
};

double cpuMsOf(const rusage& r) {
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 +
         (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

double selfCpuMs() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return cpuMsOf(r);
}

void timeFind(const fs::path& top, Timing& t) {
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
  const auto end = Clock::now();
  posix_spawn_file_actions_destroy(&actions);
  t.keepBest(std::chrono::duration<double, std::milli>(end - start).count(), cpuMsOf(usage));
}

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
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int fanOut = argc > 2 ? std::atoi(argv[2]) : 10;
  const int files = argc > 3 ? std::atoi(argv[3]) : 3;

  std::string tmpl = (fs::temp_directory_path() / "qz-bench-XXXXXX").string();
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
  BenchHost host;

  Timing find;
  timeFind(drive, find);  // warms the host's caches for both contenders
  find = Timing{};
  for (int i = 0; i < 5; ++i) timeFind(drive, find);

  // A fresh layer each time: the cold walk pays for reading every listing once.
  Timing cold;
  Timing warm;
  int entered = 0;
  for (int i = 0; i < 5; ++i) {
    qz::platform::Runtime runtime;
    Dos dos(config, host, runtime);
    for (Timing* t : {&cold, &warm}) {
      const auto start = Clock::now();
      const double cpu = selfCpuMs();
      entered = walk(dos, runtime, "C:\\");
      t->keepBest(std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                  selfCpuMs() - cpu);
    }
  }
  std::error_code ec;
  fs::remove_all(top, ec);

  std::printf("tree: %d directories (fan-out %d, %d files each); best of 5 runs\n", count, fanOut,
              files);
  std::printf("                       wall ms    cpu ms\n");
  std::printf("find -type d          %8.1f  %8.1f\n", find.wallMs, find.cpuMs);
  std::printf("DOS walk, cold layer  %8.1f  %8.1f   (%d directories entered)\n", cold.wallMs,
              cold.cpuMs, entered);
  std::printf("DOS walk, warm layer  %8.1f  %8.1f\n", warm.wallMs, warm.cpuMs);
  const double ratio = cold.wallMs / find.wallMs;
  std::printf("ratio cold walk / find: %.2f wall, %.2f cpu  (goal <= 3: %s)\n", ratio,
              cold.cpuMs / find.cpuMs, ratio <= 3.0 ? "met" : "missed");
  return entered == count + 1 ? 0 : 1;
}
