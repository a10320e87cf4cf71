#pragma once
// The help reader's command line and the topics of all its help files together.
//
// Command line: TOPIC/Q/P /M=FILE[/M=FILE...]
//   TOPIC   the text before the first slash (blanks around it do not count)
//   /P      show the topic on a full-screen page; without it the text goes to standard
//           output as plain lines
//   /Q      Esc leaves at once; without it Esc on a topic leads to the index first
//   /M=FILE a help file; several are read in their order, and an empty one is passed over
// Without /M= the reader takes QZHELP.H! and, when it exists, GRPHELP.H! from its own
// directory.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "tools/qzhelp/help_file.hpp"

namespace qz::tools::qzhelp {

struct HelpArgs {
  std::string topic;
  bool quitOnEsc = false;  // /Q
  bool page = false;       // /P
  std::vector<std::string> files;
  std::vector<std::string> unknown;  // options not understood, with their slash
};

HelpArgs parseHelpArgs(std::string_view commandTail);

struct HelpLibrary {
  std::vector<HelpTopic> topics;      // of all files, in their order
  std::vector<std::string> problems;  // one line for each file or topic that is not used
  const HelpTopic* find(std::string_view name) const;
};

// Reads the help files in order. The same file named twice is read once; a topic name that
// an earlier file already has keeps the earlier topic.
HelpLibrary loadHelpFiles(platform::Dos& dos, const std::vector<std::string>& files);

// QZHELP.H! and GRPHELP.H! of the program's directory (QZHELP.H! even when missing, so
// that its absence is told).
std::vector<std::string> defaultHelpFiles(platform::Dos& dos, std::string_view programPath);

// The index: every topic as a link, after a line about a topic that was asked for and not
// found (when missingTopic is not empty), and the problems at the end.
HelpTopic indexTopic(const HelpLibrary& library, std::string_view missingTopic);

inline constexpr const char* kIndexTitle = "Help topics";

}  // namespace qz::tools::qzhelp
