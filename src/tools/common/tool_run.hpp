#pragma once
// What a run of the integrity checker or the scanner shares: where its report goes, the
// progress rows on the screen, notes written to both the report and the screen, and the
// summary with which the report ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "tools/common/integrity_ini.hpp"
#include "tools/common/report_text.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/common/tool_screen.hpp"

namespace qz::tools {

// "DOS error 5".
std::string dosErrorText(std::uint16_t e);

// Where a run over a start path keeps its report, and the program name its report shows.
struct RunPlace {
  char drive = 'C';         // the start path's drive, or the current one when it has none
  std::string reportDir;    // with its backslash
  std::string programName;  // the program path, or defaultName when it is empty
};
RunPlace runPlace(platform::Machine& pc, std::string_view startPath, std::string_view programPath,
                  std::string_view defaultName);

struct ToolRun {
  platform::Machine& pc;
  ReportWriter report;
  ToolScreen screen;
  WorkProgress work;     // directory, files and bytes done so far
  bool stopped = false;  // the user asked to stop: the rest of the tree is left alone

  platform::Dos& dos() { return pc.dos; }

  // The directory being worked on, for the progress rows.
  void enterDirectory(const std::string& dir);
  // One more file done, of so many bytes.
  void fileDone(std::uint64_t bytes);
  // A line for the report and the screen (both wrapped to the report's width).
  void note(const std::string& line);
  // Says that QZB.INI named an unusable signatures file name, when it did.
  void noteRejectedSignatureName(const IntegrityOptions& ini);
  // Notes that the user stopped the run, when so; returns whether it was stopped.
  bool noteStopped();
  // Ends the report with the summary of the counts (also shown) and saves it; says where
  // it went or that it could not be written, and leaves the screen. False when it was not
  // written.
  bool finishReport(const Tally& tally);
};

}  // namespace qz::tools
