#pragma once
// The integrity checker's option file QZB.INI in the program directory: "SIG=" names the
// signatures file kept in every checked directory, each "SKIP=" line names one file or
// directory (DOS wildcards allowed) that the tools leave alone. The lines are read the way
// the shell reads them, so both agree on the name in force.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"

namespace qz::tools {

inline constexpr const char* kDefaultSignatureName = "QZB.KWD";

struct IntegrityOptions {
  std::string signatureName = kDefaultSignatureName;
  std::vector<std::string> skip;  // upper case, at most 12 characters each
  // A "SIG=" value that is not a plain file name (a path, wildcards, more than 8.3) is not
  // used: it could make the tools write over another file. It is kept here for the report.
  std::string rejectedSignatureName;
};

// Whether a name is a plain DOS file name: at most 8 characters, optionally a dot and up to
// 3 more, none of them a path separator, drive colon, wildcard or other character DOS
// does not allow in names.
bool isPlainFileName(std::string_view name);

// The directory part (with its backslash) of a program path; empty for an empty path.
std::string programDirectory(platform::Dos& dos, std::string_view programPath);

// Reads QZB.INI from the directory of programPath; the defaults when it is missing.
IntegrityOptions readIntegrityOptions(platform::Dos& dos, std::string_view programPath);

// Whether a file or directory name is named by a skip entry.
bool isSkipped(const IntegrityOptions& options, std::string_view name);

}  // namespace qz::tools
