#pragma once
// QZSCAN.EXE, the scanner: finds known viruses by their signatures in every file of a tree
// and, as the mode asks, removes them, deletes the files, or repairs programs from the
// integrity checker's stored data.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"
#include "tools/qzscan/scan_signature.hpp"

namespace qz::tools::qzscan {

enum class Mode { Scan, Remove, Delete, Method1, Method2, Method3 };

struct ScanOptions {
  Mode mode = Mode::Scan;
  bool subdirectory = false;
  std::string path;
};

inline constexpr int kExitClean = 0;   // nothing found
inline constexpr int kExitFound = 1;   // infections found (whatever became of them)
inline constexpr int kExitUsage = 2;   // the argument text has the wrong form
inline constexpr int kExitNoWork = 3;  // the path or the report could not be used, or the
                                       // user stopped the run

inline constexpr const char* kUsage =
    "Usage: QZSCAN [-] path[/R|/D|/M1|/M2|/M3]   (no option: scan)";
// The definitions file beside the program that adds signatures to the built-in ones (as do
// the *.NDB, *.HDB and *.HSB files there, see signature_files.hpp).
inline constexpr const char* kDefinitionsName = "QZSCAN.DEF";

std::optional<ScanOptions> parseScanOptions(std::string_view commandTail);
const char* modeName(Mode mode);

// The whole run. progress: show the directory being worked on (for a terminal).
int runQzscan(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
              bool progress = false);

}  // namespace qz::tools::qzscan
