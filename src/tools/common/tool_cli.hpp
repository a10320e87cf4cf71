#pragma once
// What every suite tool answers at its edges, the same for all of them: --help and
// --version, a usage line for a command line it cannot use, and one set of exit statuses.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::tools {

// Exit statuses of every tool.
inline constexpr int kExitClean = 0;  // the work was done and nothing was found
inline constexpr int kExitFound = 1;  // something was found: a change, an infection, a
                                      // difference, a help topic that does not exist
inline constexpr int kExitUsage = 2;  // the command line has the wrong form; nothing was done
inline constexpr int kExitError = 3;  // the work could not be done (or not all of it): a path
                                      // not found, a report not written, a stop by the user
// (A machine description that cannot be used ends a tool with 78, as it ends the shell.)

inline constexpr const char* kSuiteVersion = "1.0";

struct ToolInfo {
  std::string program;               // "QZB.EXE"
  std::string title;                 // "integrity checker"
  std::string usage;                 // the one usage line, "Usage: QZB [-] path[/S|/R|/D|/V] ..."
  std::vector<std::string> details;  // the lines --help adds: options, report, statuses
  // Whether a command tail (CP437, as DOS passes it) has a form the tool can work with.
  std::function<bool(std::string_view tail)> accepts;
};

enum class StandardRequest { None, Help, Version };

// --help (also -h and /?) or --version among the words; the first of them counts.
StandardRequest standardRequest(const std::vector<std::string>& words);
// The blank-separated words of a text.
std::vector<std::string> splitWords(std::string_view text);

// The text --help prints: name and title, the usage line, the details, the host options
// and the exit statuses; lines end in "\n".
std::string helpText(const ToolInfo& info);
// "QZB.EXE 1.0 (integrity checker of the Tarvolanth anti-virus suite)\n".
std::string versionText(const ToolInfo& info);

}  // namespace qz::tools
