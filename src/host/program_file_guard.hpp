#pragma once
// The self-check renames the program file to its name without the extension letters while
// it reads or repairs it. Should the process end inside that window (an ending signal, an
// internal error), the file must not stay under the short name, or the user's program would
// seem to have vanished. The guard knows both host names and puts the file back on every
// way out the shell's own exit handlers do not see: from the signal guard's action before
// the end, and after an internal error (putBack). A normal end is the shell's business: it
// knows whether it is inside its window, and another instance may be inside its own.

#include <filesystem>

namespace qz::host {

class ProgramFileGuard {
 public:
  // fullName: the program file's host path; shortName: where the window puts it. Installs
  // the signal path's action; one guard per process.
  ProgramFileGuard(const std::filesystem::path& fullName, const std::filesystem::path& shortName);
  ~ProgramFileGuard();
  ProgramFileGuard(const ProgramFileGuard&) = delete;
  ProgramFileGuard& operator=(const ProgramFileGuard&) = delete;

  // Async-signal-safe: renames the short name back when the file stands only under it.
  static void putBack();
};

}  // namespace qz::host
