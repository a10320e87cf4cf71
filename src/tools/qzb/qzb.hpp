#pragma once
// QZB.EXE, the integrity checker: keeps a signatures file of the programs in every
// directory of a tree and validates, restores or deletes programs against it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "tools/common/report_text.hpp"

namespace qz::tools::qzb {

enum class Mode { Validate, Secure, Restore, Delete, Remove };
enum class Frequency { Always, Daily, Weekly };

struct QzbOptions {
  Mode mode = Mode::Validate;
  Frequency frequency = Frequency::Always;
  bool subdirectory = false;
  std::string path;
};

// Exit statuses.
inline constexpr int kExitClean = 0;   // nothing found (or a daily or weekly run not due)
inline constexpr int kExitFound = 1;   // changes, damage or failures were found
inline constexpr int kExitUsage = 2;   // the argument text has the wrong form
inline constexpr int kExitNoWork = 3;  // the path or the report could not be used

inline constexpr const char* kUsage =
    "Usage: QZB [-] path[/S|/R|/D|/V] [DAILY|WEEKLY]   (no option: validate)";

std::optional<QzbOptions> parseQzbOptions(std::string_view commandTail);
const char* modeName(Mode mode);

// DAILY and WEEKLY: whether a validation is due, from the date of the last run recorded
// in the history text (lines starting with "YYYY-MM-DD").
bool validationDue(Frequency frequency, std::string_view history, const CalendarDate& today);

// The whole run: argument text, work, report and screen. Returns the exit status.
// progress: show the directory being worked on in a line that is overwritten (for a
// terminal; a file or pipe gets only the findings and the summary).
int runQzb(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
           bool progress = false);

}  // namespace qz::tools::qzb
