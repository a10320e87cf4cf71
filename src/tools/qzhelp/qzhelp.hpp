#pragma once
// QZHELP.EXE, the help reader of the suite: shows a topic of its help files on a framed
// page with links between topics, or prints it as plain text.

#include <string_view>

#include "platform/machine.hpp"
#include "tools/common/tool_cli.hpp"
#include "tools/qzhelp/help_library.hpp"

namespace qz::tools::qzhelp {

// Exit statuses (the suite's, tool_cli.hpp).
inline constexpr int kExitShown = kExitClean;  // the topic (or the index asked for)
inline constexpr int kExitUnknownTopic =
    kExitFound;                                 // the topic was not found (the index was shown)
inline constexpr int kExitNoHelp = kExitError;  // no help file could be read

inline constexpr const char* kUsage = "Usage: QZHELP [topic][/Q][/P][/M=helpfile]...";

// Whether a command tail has only options the reader knows and no topic that looks like
// an option of another program.
bool acceptsHelpTail(std::string_view commandTail);
// Name, usage and help of the program.
const ToolInfo& qzhelpInfo();

// The full-screen reader: starts on the topic (the index when it is not found) and returns
// when the user leaves. quitOnEsc: Esc leaves from any page (else a topic's Esc leads to
// the index, and the index's Esc leaves).
void runPager(platform::Machine& pc, const HelpLibrary& library, std::string_view topic,
              bool quitOnEsc);

// Prints a topic (or the index) as plain lines of at most 79 characters.
void printTopic(platform::Machine& pc, const HelpLibrary& library, std::string_view topic);

// The whole run from the command tail; returns the exit status.
int runQzhelp(platform::Machine& pc, std::string_view commandTail, std::string_view programPath);

}  // namespace qz::tools::qzhelp
