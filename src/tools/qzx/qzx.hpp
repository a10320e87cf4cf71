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
#include "tools/qzx/file_compare.hpp"

namespace qz::tools::qzx {

// Exit statuses.
inline constexpr int kExitDone = 0;         // a session ended, or two files are identical
inline constexpr int kExitDiffer = 1;       // two files given on the command line differ
inline constexpr int kExitNotCompared = 2;  // a name could not be used, or a bad command line

inline constexpr const char* kReportName = "QZX.RPT";
inline constexpr const char* kUsage =
    "Usage: QZX [file sample]   (no names: asks for them; Esc leaves)";

// QZX.RPT in the report directory of the first file's drive (of the current drive when
// that name has no drive that resolves).
std::string reportPathFor(platform::Machine& pc, const Comparison& c, std::string_view programPath);

// One comparison: shows the outcome and writes the report. Returns the comparison.
Comparison compareAndReport(platform::Machine& pc, std::string_view first, std::string_view second,
                            std::string_view programPath);

// The whole run; returns the exit status. clearScreen: the console is a terminal, whose
// screen is cleared before the questions start (it still shows the shell's screen).
int runQzx(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
           bool clearScreen = false);

}  // namespace qz::tools::qzx
