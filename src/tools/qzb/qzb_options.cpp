/*
 * Turns QZB's command tail into options, names the modes, and decides from the history text
 * whether a DAILY or WEEKLY validation is due.
 */
#include "tools/common/tool_args.hpp"
#include "tools/qzb/qzb.hpp"

namespace qz::tools::qzb {

std::optional<QzbOptions> parseQzbOptions(std::string_view commandTail) {
  const std::optional<ToolArgs> args = parseToolArgs(commandTail);
  if (!args) return std::nullopt;
  QzbOptions options;
  options.subdirectory = args->subdirectory;
  options.path = args->path;
  // The option must be absent or exactly one of the four switches; any other text makes the whole
  // command line invalid.
  if (args->option.empty()) {
    options.mode = Mode::Validate;
  } else if (args->option == "/S") {
    options.mode = Mode::Secure;
  } else if (args->option == "/R") {
    options.mode = Mode::Restore;
  } else if (args->option == "/D") {
    options.mode = Mode::Delete;
  } else if (args->option == "/V") {
    options.mode = Mode::Remove;
  } else {
    return std::nullopt;
  }
  for (const std::string& word : args->words) {
    // The frequency words only make sense for the validation that AUTOEXEC.BAT starts.
    if (options.mode != Mode::Validate || options.frequency != Frequency::Always) {
      return std::nullopt;
    }
    if (word == "DAILY") {
      options.frequency = Frequency::Daily;
    } else if (word == "WEEKLY") {
      options.frequency = Frequency::Weekly;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

const ToolInfo& qzbInfo() {
  // The help screen's validator reuses the parser, so the tool and its help accept the same
  // command lines.
  static const ToolInfo info{
      "QZB.EXE",
      "integrity checker",
      kUsage,
      {"  -         the path is a directory below the drive's root (as the shell says)",
       "  path      the directory whose tree is checked, such as C:\\ or C:\\DOS",
       "  (none)    Validate: compare the programs with their signatures files",
       "  /S        Secure: write a signatures file in every directory",
       "  /R        Restore changed programs from the signatures files",
       "  /D        Delete changed programs that cannot be restored",
       "  /V        ReMove the signatures files",
       "  DAILY, WEEKLY   validate only when the last validation is that old",
       "The option may be glued to the path (C:\\DOS/S) or follow it (C:\\DOS /S).",
       "Report: QZB.RPT (and the history QZB.HIS) in the root of the path's drive."},
      [](std::string_view tail) { return parseQzbOptions(tail).has_value(); }};
  return info;
}

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::Validate:
      return "Validate";
    case Mode::Secure:
      return "Secure";
    case Mode::Restore:
      return "Restore";
    case Mode::Delete:
      return "Delete";
    case Mode::Remove:
      return "ReMove";
  }
  // Reached only by a value outside the enumeration, since the switch names every member.
  return "";
}

bool validationDue(Frequency frequency, std::string_view history, const CalendarDate& today) {
  if (frequency == Frequency::Always) return true;
  std::optional<CalendarDate> last;
  std::size_t start = 0;
  // Each line that parses as a date replaces the one before, so the last dated line in the text
  // counts, not the latest date.
  while (start < history.size()) {
    std::size_t end = history.find('\n', start);
    if (end == std::string_view::npos) end = history.size();
    CalendarDate d;
    if (parseDateText(history.substr(start, end - start), d)) last = d;
    start = end + 1;
  }
  // A history with no dated line, an empty one included, means a validation is due.
  if (!last) return true;
  const long days = dayNumber(today) - dayNumber(*last);
  // A last run dated after today means the clock was put back: validate rather than trust it.
  if (days < 0) return true;
  // Three days since the last run is due for DAILY (3 >= 1) but not for WEEKLY (3 < 7).
  return frequency == Frequency::Daily ? days >= 1 : days >= 7;
}

}  // namespace qz::tools::qzb
