#include "tools/common/tool_run.hpp"

#include "tools/common/console_io.hpp"
#include "tools/common/report_place.hpp"

namespace qz::tools {

namespace {

constexpr std::size_t kScreenWidth = 79;

}  // namespace

std::string dosErrorText(std::uint16_t e) {
  return "DOS error " + std::to_string(e);
}

RunPlace runPlace(platform::Machine& pc, std::string_view startPath, std::string_view programPath,
                  std::string_view defaultName) {
  platform::Dos& dos = pc.dos;
  const platform::DosResolvedPath resolved = dos.resolve(startPath);
  RunPlace place;
  place.drive = resolved.error ? dos.currentDrive() : resolved.drive;
  place.reportDir = reportDirectory(pc, place.drive, programPath);
  place.programName = std::string(programPath.empty() ? defaultName : programPath);
  return place;
}

void ToolRun::clearProgress() {
  if (!progressShown) return;
  print(pc, "\r" + std::string(kScreenWidth, ' ') + "\r");
  progressShown = false;
}

void ToolRun::progressLine(const std::string& dir, const std::string& counts) {
  if (!showProgress) return;
  print(pc, "\r" + fitWidth(dir, kScreenWidth - counts.size()) + counts + "\r");
  progressShown = true;
}

void ToolRun::note(const std::string& line) {
  report.line(line);
  clearProgress();
  printLine(pc, line);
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

bool ToolRun::finishReport(const Tally& tally) {
  const std::string summary = "Summary: " + tally.text();
  report.line();
  report.line(summary);
  printLine(pc, summary);
  if (std::uint16_t e = report.save(pc.dos)) {
    printLine(pc, "Report not written to " + report.path() + " (" + dosErrorText(e) + ")");
    return false;
  }
  printLine(pc, "Report: " + report.path());
  return true;
}

}  // namespace qz::tools
