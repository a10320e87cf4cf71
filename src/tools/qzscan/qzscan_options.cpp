#include "platform/dos.hpp"
#include "tools/common/tool_args.hpp"
#include "tools/qzscan/qzscan.hpp"

namespace qz::tools::qzscan {

std::optional<ScanOptions> parseScanOptions(std::string_view commandTail) {
  const std::optional<ToolArgs> args = parseToolArgs(commandTail);
  if (!args || !args->words.empty()) return std::nullopt;
  ScanOptions options;
  options.subdirectory = args->subdirectory;
  options.path = args->path;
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
  return "";
}

}  // namespace qz::tools::qzscan
