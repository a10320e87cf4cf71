/*
 * Runs the file comparer. After checking the command tail, it either makes one comparison from two
 * command-line names or keeps asking for pairs until a question is left with Esc. Every comparison
 * goes through compareAndReport, which shows the short comparisonLines on the screen, writes the
 * full version to QZX.RPT, and says on the screen whether saving worked. Where the report goes and
 * what its heading names depend on whether the first name resolved to a drive path.
 */
#include <optional>
#include <vector>

#include "tools/common/console_io.hpp"
#include "tools/common/report_place.hpp"
#include "tools/common/report_text.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/common/tool_cli.hpp"
#include "tools/qzx/qzx.hpp"

namespace qz::tools::qzx {

namespace {

// For BadName and NoName the path still holds the typed input, which can look like a drive path
// without being one, so those states are excluded.
bool hasDrive(const FileFacts& f) {
  return f.path.size() >= 3 && f.path[1] == ':' && f.path[2] == '\\' &&
         f.state != FileState::BadName && f.state != FileState::NoName;
}

}  // namespace

std::string reportPathFor(platform::Machine& pc, const Comparison& c,
                          std::string_view programPath) {
  // A first file resolved to "D:\TEST\A.COM" puts the report on drive D; otherwise the current
  // drive is used.
  const char drive = hasDrive(c.first) ? c.first.path[0] : pc.dos.currentDrive();
  std::string path = reportDirectory(pc, drive, programPath) + kReportName;
  pc.runtime.ioResult();
  return path;
}

bool acceptsQzxTail(std::string_view commandTail) {
  const std::vector<std::string> args = splitWords(commandTail);
  // Exactly zero or two words are accepted; one name or three are refused, as is any word starting
  // with '-'.
  if (args.size() != 0 && args.size() != 2) return false;
  for (const std::string& a : args) {
    if (a[0] == '-') return false;
  }
  return true;
}

const ToolInfo& qzxInfo() {
  // Built once on the first call; the returned reference stays valid for the rest of the run.
  static const ToolInfo info{
      "QZX.EXE",
      "file comparer",
      kUsage,
      {"  (no names)    ask for the two names again and again; Esc leaves",
       "  file sample   compare a file with a virus sample (such as \\VIR-CODE) or",
       "                with a suspected copy, byte by byte, once",
       "Report: QZX.RPT in the root of the first file's drive."},
      acceptsQzxTail};
  return info;
}

Comparison compareAndReport(platform::Machine& pc, ToolScreen& screen, std::string_view first,
                            std::string_view second, std::string_view programPath) {
  const Comparison c = compareFiles(pc.dos, first, second);
  pc.runtime.ioResult();
  screen.line();
  // The screen gets the short offset list and the report the full one, both from the same
  // Comparison.
  for (const std::string& line : comparisonLines(c, false)) screen.line(line);

  ReportWriter report(reportPathFor(pc, c, programPath));
  std::string heading = reportHeading(pc, "QZX file comparison report", "QZX", "Compare",
                                      hasDrive(c.first) ? c.first.path : c.first.input);
  report.line(std::string_view(heading).substr(0, heading.size() - 2));  // its own CR LF
  report.line();
  for (const std::string& line : comparisonLines(c, true)) report.line(line);
  const std::uint16_t e = report.save(pc.dos);
  pc.runtime.ioResult();
  if (e) {
    screen.line("The report could not be written to " + report.path() + " (DOS error " +
                std::to_string(e) + ").");
  } else {
    screen.line("Report written to " + report.path() + ".");
  }
  // The comparison is returned even when the report could not be saved.
  return c;
}

Comparison compareAndReport(platform::Machine& pc, std::string_view first, std::string_view second,
                            std::string_view programPath) {
  ToolScreen screen(pc, false);
  return compareAndReport(pc, screen, first, second, programPath);
}

int runQzx(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
           bool terminal) {
  const std::vector<std::string> args = splitWords(commandTail);
  if (!acceptsQzxTail(commandTail)) {
    printLine(pc, kUsage);
    return kExitUsage;
  }
  ToolScreen screen(pc, terminal);
  if (args.size() == 2) {
    screen.begin("QZX file comparer", "Compare", args[0], false);
    const Comparison c = compareAndReport(pc, screen, args[0], args[1], programPath);
    screen.end();
    // The exit status depends only on the comparison: not-compared when either file could not be
    // read to its end, otherwise identical or differing.
    if (!c.compared) return kExitNotCompared;
    return c.identical() ? kExitDone : kExitDiffer;
  }

  screen.begin("QZX file comparer", "Compare", "", false);
  screen.line("Compares a file with a virus sample (such as \\VIR-CODE) or with a suspected");
  screen.line("copy, byte by byte. Press Esc at a question to leave.");
  for (;;) {
    screen.line();
    screen.text("File to examine: ");
    const std::optional<std::string> first = readLine(pc);
    // A readLine with no value at either question ends the loop; an interactive session always
    // returns kExitDone, whatever it compared.
    if (!first) break;
    screen.text("Compare it with (virus sample or other file): ");
    const std::optional<std::string> second = readLine(pc);
    if (!second) break;
    compareAndReport(pc, screen, *first, *second, programPath);
  }
  screen.line("QZX ended.");
  screen.end();
  return kExitDone;
}

}  // namespace qz::tools::qzx
