#pragma once
// The one layout every suite tool shows, and the line rules of their reports.
//
// On a terminal (the shell's 80 x 25 child console, or a Linux terminal) the screen is
// cleared and laid out as:
//   row 1      title: tool, action and path, in reverse video
//   rows 3-4   progress of long work: current directory; files, bytes, rate, elapsed time
//   row 5      a rule
//   rows 6-22  findings as they come, scrolling inside these rows; the summary ends here
// so that nothing the tool leaves reaches rows 23 to 25, where the shell puts its "Press
// any key to resume" box. Tools without long work (questions and answers) use rows 3 to 22.
// On a pipe or a file the same texts come as plain lines, without escape codes or progress.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"

namespace qz::tools {

// The shell's report viewer shows 75 characters of a line; every report line fits in them.
inline constexpr std::size_t kReportWidth = 75;

// A line cut into pieces of at most width characters. It is broken after ", " or "; ",
// else at the two blanks between a path and what is said of it, else at a blank, else
// after a backslash of a path; a piece with none of these is cut hard. Pieces after the
// first are indented by indent blanks.
std::vector<std::string> wrapLine(std::string_view text, std::size_t width = kReportWidth,
                                  std::size_t indent = 2);

// "512 bytes", "12.3 KB", "4.0 MB", "1.2 GB" (1,024-based).
std::string byteAmount(std::uint64_t bytes);

// A DOS path as a report names it: as it stands, followed by the host file's name in
// parentheses when the file's DOS name is an alias of a longer or different host name
// ("C:\WORK\INVOIC~1.COM (Invoice March.com)").
std::string namedPath(platform::Dos& dos, std::string_view dosPath);

// What long work has done so far, for the progress rows.
struct WorkProgress {
  std::string directory;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

class ToolScreen {
 public:
  // terminal: standard output is a terminal (layout with escape codes); otherwise plain lines.
  ToolScreen(platform::Machine& pc, bool terminal) : pc_(pc), terminal_(terminal) {}

  bool terminal() const { return terminal_; }

  // Clears the screen and shows the title row. longWork: keep rows 3 and 4 for progress;
  // otherwise the text area starts at row 3. Plain: the title as the first line.
  void begin(std::string_view tool, std::string_view action, std::string_view path, bool longWork);
  // A line of findings (wrapped to the report width), scrolling in the text area.
  void line(std::string_view text = {});
  // Text without a line end (a question waiting for its answer).
  void text(std::string_view text);
  // Empties the text area and puts the cursor at its top (plain: nothing).
  void clearText();
  // Redraws the progress rows, at most about ten times a second (plain: nothing).
  void progress(const WorkProgress& work);
  // Redraws the progress rows at once with the final figures.
  void finalProgress(const WorkProgress& work);
  // Leaves the screen as the tool ends: the scrolling area is released and the cursor
  // stands below the text, above row 23 (plain: nothing).
  void end();

  // How often the progress rows were drawn (for the rate rule's tests).
  int progressDraws() const { return progressDraws_; }

 private:
  void drawProgress(const WorkProgress& work);
  void write(std::string_view text);

  platform::Machine& pc_;
  bool terminal_;
  bool longWork_ = false;
  bool begun_ = false;
  std::uint64_t startMs_ = 0;
  std::uint64_t lastDrawMs_ = 0;
  bool drawn_ = false;
  int progressDraws_ = 0;
};

}  // namespace qz::tools
