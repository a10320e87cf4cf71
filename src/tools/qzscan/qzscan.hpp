#pragma once
// QZSCAN.EXE, the scanner: finds known viruses by their signatures in every file of a tree
// and, as the mode asks, removes them, deletes the files, or repairs programs from the
// integrity checker's stored data.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"
#include "tools/common/tool_cli.hpp"
#include "tools/qzscan/scan_signature.hpp"

namespace qz::tools::qzscan {

enum class Mode { Scan, Remove, Delete, Method1, Method2, Method3 };

struct ScanOptions {
  Mode mode = Mode::Scan;
  bool subdirectory = false;
  std::string path;
};

// Exit statuses are the suite's (tool_cli.hpp): found for infections (whatever became of
// them); error when the path or the report could not be used, or the user stopped the run.
inline constexpr int kExitNoWork = kExitError;

inline constexpr const char* kUsage =
    "Usage: QZSCAN [-] path[/R|/D|/M1|/M2|/M3]   (no option: scan)";
// The definitions file beside the program that adds signatures to the built-in ones (as do
// the *.NDB, *.HDB and *.HSB files there, see signature_files.hpp).
inline constexpr const char* kDefinitionsName = "QZSCAN.DEF";

std::optional<ScanOptions> parseScanOptions(std::string_view commandTail);
// Name, usage and help of the program.
const ToolInfo& scanInfo();
const char* modeName(Mode mode);

// The whole run. terminal: standard output is a terminal (the tools' screen layout with
// its progress rows); otherwise plain lines.
int runQzscan(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
              bool terminal = false);

}  // namespace qz::tools::qzscan
