/*
 * Holds the steps a checking or scanning run shares: choosing the report's drive and directory,
 * passing progress to the screen, writing notes to the report and the screen together, and ending
 * with a summary and the saved report.
 */
#include "tools/common/tool_run.hpp"

#include "tools/common/console_io.hpp"
#include "tools/common/report_place.hpp"

namespace qz::tools {

std::string dosErrorText(std::uint16_t e) {
  return "DOS error " + std::to_string(e);
}

RunPlace runPlace(platform::Machine& pc, std::string_view startPath, std::string_view programPath,
                  std::string_view defaultName) {
  platform::Dos& dos = pc.dos;
  const platform::DosResolvedPath resolved = dos.resolve(startPath);
  RunPlace place;
  // A start path that cannot be resolved still gets a report, on the current drive.
  place.drive = resolved.error ? dos.currentDrive() : resolved.drive;
  place.reportDir = reportDirectory(pc, place.drive, programPath);
  place.programName = std::string(programPath.empty() ? defaultName : programPath);
  return place;
}

void ToolRun::enterDirectory(const std::string& dir) {
  work.directory = dir;
  screen.progress(work);
}

void ToolRun::fileDone(std::uint64_t bytes) {
  ++work.files;
  work.bytes += bytes;
  screen.progress(work);
}

void ToolRun::note(const std::string& line) {
  report.line(line);
  screen.line(line);
}

void ToolRun::noteRejectedSignatureName(const IntegrityOptions& ini) {
  if (ini.rejectedSignatureName.empty()) return;
  note("QZB.INI: \"SIG=" + ini.rejectedSignatureName + "\" is not a plain file name; " +
       ini.signatureName + " is used");
}

bool ToolRun::noteStopped() {
  if (stopped) note("Stopped by the user: the rest of the tree was left alone.");
  return stopped;
}

// The final progress row is drawn before the summary, and the report is saved last, so a failed
// save can still be told on the screen.
bool ToolRun::finishReport(const Tally& tally) {
  screen.finalProgress(work);
  const std::string summary = "Summary: " + tally.text();
  report.line();
  report.line(summary);
  screen.line();
  screen.line(summary);
  const std::uint16_t e = report.save(pc.dos);
  if (e) {
    screen.line("Report not written to " + report.path() + " (" + dosErrorText(e) + ")");
  } else {
    screen.line("Report: " + report.path());
  }
  screen.end();
  // The caller learns only whether the save worked; the DOS code is shown on the screen, not
  // returned.
  return e == 0;
}

}  // namespace qz::tools
