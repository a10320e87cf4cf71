#pragma once
// The argument text the shell gives the integrity checker and the scanner: an optional
// "-" (a directory below the drive's root was chosen), the start path, and the option
// glued to it ("C:\DOS/S") or standing apart after a blank ("C:\DOS /S"), optionally
// followed by further words such as DAILY.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::tools {

struct ToolArgs {
  bool subdirectory = false;       // the "-" was given
  std::string path;                // the start path as given (CP437)
  std::string option;              // upper case, with its slash ("/S"), or empty
  std::vector<std::string> words;  // further blank-separated words, upper case
};

// Splits an argument text. Nothing when it does not have that form (no path, a second
// slash option, a stray "-", a path that starts with "-" as options of other programs do).
std::optional<ToolArgs> parseToolArgs(std::string_view text);

}  // namespace qz::tools
