#pragma once
// The help file format of QZHELP (files such as QZHELP.H! and GRPHELP.H!): plain text in
// code page 437, lines ending in CR LF or LF, a Ctrl-Z ending the text.
//
//   .QZHELP 1                   first line that is neither blank nor a comment: the format
//                               marker and its version
//   ; a comment                 any line whose first character is a semicolon
//   .topic NAME [NAME...]       starts a topic; the first name is its own, the others are
//                               further names it is found by (names have no blanks and are
//                               matched without regard to case)
//   .title TEXT                 the topic's title, at most once, before its text (without it
//                               the name is the title)
//   text                        every other line is text of the current topic, shown as it
//                               stands; long lines are wrapped at blanks; tabs stop every 8
//   \.text  \;text  \\text      a backslash in the first column is dropped, so that a text
//                               line can begin with a dot, a semicolon or a backslash
//   {TOPIC}  {shown text|TOPIC} a link to another topic, within a text line; "{{" is a brace
//   .end                        the last line: a file without it is taken as cut off
//
// Blank lines at the start and the end of a topic are dropped. A file that breaks any rule
// (no marker, an unknown command, text before the first topic, a link that is not closed,
// a name given twice, control characters, no .end) is refused as a whole, with the line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qz::tools::qzhelp {

struct HelpLink {
  std::size_t column = 0;  // 0-based, in the shown text
  std::size_t length = 0;
  std::string target;
  bool operator==(const HelpLink&) const = default;
};

// One line as shown: the text with the links' shown words in place.
struct HelpLine {
  std::string text;
  std::vector<HelpLink> links;
  bool operator==(const HelpLine&) const = default;
};

struct HelpTopic {
  std::vector<std::string> names;  // as written; the first is the topic's own
  std::string title;
  std::vector<HelpLine> lines;
  std::string file;  // the help file it came from
};

struct HelpParseResult {
  std::vector<HelpTopic> topics;
  bool ok = false;
  std::size_t errorLine = 0;  // 1-based line of the fault
  std::string error;          // what is wrong, for the user
};

inline constexpr int kFormatVersion = 1;
inline constexpr std::size_t kLargestHelpFile = 256 * 1024;

HelpParseResult parseHelpText(std::string_view text);

// Upper-cased copy of a topic name (ASCII letters), the form names are matched in.
std::string topicKey(std::string_view name);

}  // namespace qz::tools::qzhelp
