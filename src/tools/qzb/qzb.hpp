#pragma once
// QZB.EXE, the integrity checker: keeps a signatures file of the programs in every
// directory of a tree and validates, restores or deletes programs against it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "tools/common/report_text.hpp"
#include "tools/common/tool_cli.hpp"

namespace qz::tools::qzb {

enum class Mode { Validate, Secure, Restore, Delete, Remove };
enum class Frequency { Always, Daily, Weekly };

struct QzbOptions {
  Mode mode = Mode::Validate;
  Frequency frequency = Frequency::Always;
  bool subdirectory = false;
  std::string path;
};

// Exit statuses are the suite's (tool_cli.hpp): clean also when a daily or weekly run is
// not due; found for changes, damage or failures; error when the path or the report
// could not be used.
inline constexpr int kExitNoWork = kExitError;

inline constexpr const char* kUsage =
    "Usage: QZB [-] path[/S|/R|/D|/V] [DAILY|WEEKLY]   (no option: validate)";

// Name, usage and help of the program.
const ToolInfo& qzbInfo();

std::optional<QzbOptions> parseQzbOptions(std::string_view commandTail);
const char* modeName(Mode mode);

// DAILY and WEEKLY: whether a validation is due, from the date of the last run recorded
// in the history text (lines starting with "YYYY-MM-DD").
bool validationDue(Frequency frequency, std::string_view history, const CalendarDate& today);

// The whole run: argument text, work, report and screen. Returns the exit status.
// terminal: standard output is a terminal, which gets the tools' screen layout with its
// progress rows; a file or pipe gets plain lines (findings and summary).
int runQzb(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
           bool terminal = false);

}  // namespace qz::tools::qzb
