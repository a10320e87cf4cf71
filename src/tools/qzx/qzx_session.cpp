#include <optional>
#include <vector>

#include "tools/common/console_io.hpp"
#include "tools/common/report_place.hpp"
#include "tools/common/report_text.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/qzx/qzx.hpp"

namespace qz::tools::qzx {

namespace {

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) out.emplace_back(text.substr(start, i - start));
  }
  return out;
}

bool hasDrive(const FileFacts& f) {
  return f.path.size() >= 3 && f.path[1] == ':' && f.path[2] == '\\' &&
         f.state != FileState::BadName && f.state != FileState::NoName;
}

}  // namespace

std::string reportPathFor(platform::Machine& pc, const Comparison& c,
                          std::string_view programPath) {
  const char drive = hasDrive(c.first) ? c.first.path[0] : pc.dos.currentDrive();
  std::string path = reportDirectory(pc, drive, programPath) + kReportName;
  pc.runtime.ioResult();
  return path;
}

Comparison compareAndReport(platform::Machine& pc, std::string_view first, std::string_view second,
                            std::string_view programPath) {
  const Comparison c = compareFiles(pc.dos, first, second);
  pc.runtime.ioResult();
  printLine(pc);
  for (const std::string& line : comparisonLines(c, false)) printLine(pc, line);

  ReportWriter report(reportPathFor(pc, c, programPath));
  std::string heading = reportHeading(pc, "QZX file comparison report", "QZX", "Compare",
                                      hasDrive(c.first) ? c.first.path : c.first.input);
  report.line(std::string_view(heading).substr(0, heading.size() - 2));  // its own CR LF
  report.line();
  for (const std::string& line : comparisonLines(c, true)) report.line(line);
  const std::uint16_t e = report.save(pc.dos);
  pc.runtime.ioResult();
  if (e) {
    printLine(pc, "The report could not be written to " + report.path() + " (DOS error " +
                      std::to_string(e) + ").");
  } else {
    printLine(pc, "Report written to " + report.path() + ".");
  }
  return c;
}

int runQzx(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
           bool clearScreen) {
  const std::vector<std::string> args = words(commandTail);
  if (args.size() == 1 && (args[0] == "/?" || args[0] == "-?")) {
    printLine(pc, kUsage);
    return kExitDone;
  }
  if (args.size() == 2) {
    const Comparison c = compareAndReport(pc, args[0], args[1], programPath);
    if (!c.compared) return kExitNotCompared;
    return c.identical() ? kExitDone : kExitDiffer;
  }
  if (!args.empty()) {
    printLine(pc, kUsage);
    return kExitNotCompared;
  }

  if (clearScreen) print(pc, "\x1b[0m\x1b[2J\x1b[H");  // as ANSI.SYS takes it
  printLine(pc, "QZX - file comparer of the Tarvolanth anti-virus suite");
  printLine(pc, "Compares a file with a virus sample (such as \\VIR-CODE) or with a suspected");
  printLine(pc, "copy, byte by byte. Press Esc at a question to leave.");
  for (;;) {
    printLine(pc);
    print(pc, "File to examine: ");
    const std::optional<std::string> first = readLine(pc);
    if (!first) break;
    print(pc, "Compare it with (virus sample or other file): ");
    const std::optional<std::string> second = readLine(pc);
    if (!second) break;
    compareAndReport(pc, *first, *second, programPath);
  }
  printLine(pc, "QZX ended.");
  return kExitDone;
}

}  // namespace qz::tools::qzx
