#include "host/program_file_guard.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/signal_guard.hpp"

namespace qz::host {
namespace {

// Plain buffers: the signal path reads them.
char g_full[4096];
char g_short[4096];
volatile sig_atomic_t g_armed = 0;

bool copyPath(const std::filesystem::path& p, char (&out)[4096]) {
  const std::string& s = p.native();
  if (s.empty() || s.size() >= sizeof out) return false;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

ProgramFileGuard::ProgramFileGuard(const std::filesystem::path& fullName,
                                   const std::filesystem::path& shortName) {
  if (fullName == shortName || !copyPath(fullName, g_full) || !copyPath(shortName, g_short)) {
    return;
  }
  g_armed = 1;
  SignalGuard::setBeforeEnd(putBack);
}

ProgramFileGuard::~ProgramFileGuard() {
  SignalGuard::setBeforeEnd(nullptr);
  g_armed = 0;
}

void ProgramFileGuard::putBack() {
  if (!g_armed) return;
  // Only a file that stands under the short name alone: never over another file, and never
  // a folder that happens to carry the short name.
  struct stat shortEntry {};
  if (access(g_full, F_OK) == 0 || lstat(g_short, &shortEntry) != 0) return;
  if (!S_ISREG(shortEntry.st_mode)) return;
  ::rename(g_short, g_full);
}

}  // namespace qz::host
