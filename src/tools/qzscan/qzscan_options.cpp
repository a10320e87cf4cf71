/*
 * Turns the command tail into ScanOptions and supplies the program's name, usage, help text and
 * mode names. The help's checker lambda calls parseScanOptions, so the help and the run accept
 * exactly the same command tails.
 */
#include "platform/dos.hpp"
#include "tools/common/tool_args.hpp"
#include "tools/qzscan/qzscan.hpp"

namespace qz::tools::qzscan {

std::optional<ScanOptions> parseScanOptions(std::string_view commandTail) {
  const std::optional<ToolArgs> args = parseToolArgs(commandTail);
  // A tail that parseToolArgs rejects is invalid, and so is any extra word beside the path and its
  // one option.
  if (!args || !args->words.empty()) return std::nullopt;
  ScanOptions options;
  options.subdirectory = args->subdirectory;
  options.path = args->path;
  // The option must equal one entry exactly. An empty option means Scan, and any other text, such
  // as "/X", falls through to nullopt.
  static const std::pair<const char*, Mode> kOptions[] = {
      {"", Mode::Scan},       {"/R", Mode::Remove},   {"/D", Mode::Delete},
      {"/M1", Mode::Method1}, {"/M2", Mode::Method2}, {"/M3", Mode::Method3}};
  for (const auto& [text, mode] : kOptions) {
    if (args->option == text) {
      options.mode = mode;
      return options;
    }
  }
  return std::nullopt;
}

const ToolInfo& scanInfo() {
  static const ToolInfo info{
      "QZSCAN.EXE",
      "scanner",
      kUsage,
      {"  -         the path is a directory below the drive's root (as the shell says)",
       "  path      the directory whose tree is scanned, such as C:\\ or C:\\DOS",
       "  (none)    Scan: report the infected files",
       "  /R        Remove the viruses by their removal recipes",
       "  /D        Delete the infected files",
       "  /M1       repair programs from the integrity checker's signatures files",
       "  /M2       as /M1, keeping a copy of each infected file",
       "  /M3       put the copies kept by /M2 back",
       "The option may be glued to the path (C:\\DOS/D) or follow it (C:\\DOS /D).",
       "Report: QZSCAN.RPT in the root of the path's drive."},
      [](std::string_view tail) { return parseScanOptions(tail).has_value(); }};
  return info;
}

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::Scan:
      return "Scan";
    case Mode::Remove:
      return "Remove";
    case Mode::Delete:
      return "Delete";
    case Mode::Method1:
      return "Method 1";
    case Mode::Method2:
      return "Method 2";
    case Mode::Method3:
      return "Method 3";
  }
  // This is reached only for a value outside the enumerators, and an empty name still gives
  // callers a valid string.
  return "";
}

}  // namespace qz::tools::qzscan
