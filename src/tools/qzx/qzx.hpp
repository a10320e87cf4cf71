#pragma once
// QZX.EXE, the file comparer: compares a file with a virus sample or with a suspected copy
// and leaves the outcome in QZX.RPT for the shell's report viewer.
//
// Without arguments (as the shell starts it) it asks for the two names again and again
// until Esc. With two names on the command line it makes that one comparison and ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "tools/common/tool_cli.hpp"
#include "tools/common/tool_screen.hpp"
#include "tools/qzx/file_compare.hpp"

namespace qz::tools::qzx {

// Exit statuses (the suite's, tool_cli.hpp).
inline constexpr int kExitDone = kExitClean;         // a session ended, or two files are identical
inline constexpr int kExitDiffer = kExitFound;       // two files given on the command line differ
inline constexpr int kExitNotCompared = kExitError;  // a name could not be used

inline constexpr const char* kReportName = "QZX.RPT";
inline constexpr const char* kUsage =
    "Usage: QZX [file sample]   (no names: asks for them; Esc leaves)";

// QZX.RPT in the report directory of the first file's drive (of the current drive when
// that name has no drive that resolves).
std::string reportPathFor(platform::Machine& pc, const Comparison& c, std::string_view programPath);

// Whether a command tail names no files or two (none of them an option of another program).
bool acceptsQzxTail(std::string_view commandTail);
// Name, usage and help of the program.
const ToolInfo& qzxInfo();

// One comparison: shows the outcome on the screen and writes the report. Returns the
// comparison.
Comparison compareAndReport(platform::Machine& pc, ToolScreen& screen, std::string_view first,
                            std::string_view second, std::string_view programPath);
Comparison compareAndReport(platform::Machine& pc, std::string_view first, std::string_view second,
                            std::string_view programPath);

// The whole run; returns the exit status. terminal: standard output is a terminal, which
// gets the tools' screen layout (cleared, title row, text above the shell's resume box).
int runQzx(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
           bool terminal = false);

}  // namespace qz::tools::qzx
