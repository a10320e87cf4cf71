/*
 * Draws a tool's screen on an ANSI terminal. begin clears it, puts a reverse-video title on row 1
 * and a rule above the text area, and limits scrolling to the text rows. The progress rows above
 * and the rows below 22 therefore stay fixed while line and text write into that area. progress
 * redraws the directory and counts rows at most every 100 ms, and end releases the scrolling
 * region. Without a terminal, only the title and plain lines are written. wrapLine, byteAmount and
 * namedPath format text for the screen and for reports.
 */
#include "tools/common/tool_screen.hpp"

#include <cstdio>

#include "platform/cp437.hpp"
#include "tools/common/report_text.hpp"

namespace qz::tools {

namespace {

constexpr int kTitleRow = 1;
constexpr int kDirectoryRow = 3;
constexpr int kCountsRow = 4;
constexpr int kLastTextRow = 22;       // rows 23 to 25 belong to the shell's resume box
constexpr std::size_t kRowWidth = 79;  // never the 80th column: no pending line wrap
constexpr std::uint64_t kProgressIntervalMs = 100;
constexpr char kRule = static_cast<char>(0xC4);  // CP437 horizontal line

std::string at(int row) {
  return "\x1b[" + std::to_string(row) + ";1H";
}

// Cuts or pads with blanks to exactly width characters, so a redraw covers older, longer text.
std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// A path that fits width: its last part, after "...", when it is too long.
std::string tailFitted(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  // Example: "C:\DATA\LETTERS" at width 10 becomes "...LETTERS".
  if (width <= 3) return std::string(text.substr(text.size() - width));
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// Where the piece before limit is best broken: the position where the piece ends and the
// position where the next piece starts.
struct Break {
  std::size_t end = 0;
  std::size_t next = 0;
};

Break findBreak(std::string_view text, std::size_t limit) {
  const std::size_t shortest = limit / 3;  // a break this early would waste the line
  auto lastBefore = [&](std::string_view what, std::size_t room) {
    // The last occurrence starting at or after shortest that ends within room.
    if (room < what.size()) return std::string_view::npos;
    const std::size_t p = text.rfind(what, room - what.size());
    return p != std::string_view::npos && p >= shortest ? p : std::string_view::npos;
  };
  // Breaks are preferred after a comma or semicolon, then at a run of blanks, then at a single
  // blank, then after a backslash, and last of all a hard cut at limit.
  for (std::string_view sep : {std::string_view(", "), std::string_view("; ")}) {
    // The comma stays on the line, the blank goes.
    if (std::size_t p = lastBefore(sep, limit + 1); p != std::string_view::npos) {
      return {p + 1, p + 2};
    }
  }
  // After a run of blanks, the next piece starts at the first non-blank; if only blanks follow,
  // next is npos and wrapLine drops them.
  if (std::size_t p = lastBefore("  ", limit + 2); p != std::string_view::npos) {
    return {p, text.find_first_not_of(' ', p)};
  }
  if (std::size_t p = lastBefore(" ", limit + 1); p != std::string_view::npos) {
    return {p, p + 1};
  }
  if (std::size_t p = lastBefore("\\", limit); p != std::string_view::npos && p + 1 < limit) {
    return {p + 1, p + 1};
  }
  return {limit, limit};
}

}  // namespace

std::vector<std::string> wrapLine(std::string_view text, std::size_t width, std::size_t indent) {
  std::vector<std::string> pieces;
  // An indent as wide as the line would leave no room for text, so it is dropped.
  if (indent >= width) indent = 0;
  const std::string lead(indent, ' ');
  bool first = true;
  for (;;) {
    // Later pieces lose indent columns. With width 75 and indent 2, the first piece holds up to 75
    // characters and each later one up to 73 after two blanks.
    const std::size_t room = first ? width : width - indent;
    if (text.size() <= room) {
      pieces.push_back((first ? std::string() : lead) + std::string(text));
      return pieces;
    }
    const Break b = findBreak(text, room);
    pieces.push_back((first ? std::string() : lead) + std::string(text.substr(0, b.end)));
    text = text.substr(b.next == std::string_view::npos ? text.size() : b.next);
    first = false;
    if (text.empty()) return pieces;
  }
}

std::string byteAmount(std::uint64_t bytes) {
  // Example: 1536 bytes gives "1.5 KB"; the units stop at TB, so larger amounts stay in TB.
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string namedPath(platform::Dos& dos, std::string_view dosPath) {
  std::string out(dosPath);
  const std::size_t slash = dosPath.rfind('\\');
  const std::string_view dosName =
      slash == std::string_view::npos ? dosPath : dosPath.substr(slash + 1);
  if (dosName.empty()) return out;
  const std::optional<std::filesystem::path> host = dos.hostPathOf(dosPath);
  if (!host) return out;
  const std::string hostName = host->filename().string();
  // The host name is added only when it differs from the DOS name by more than letter case.
  if (hostName.empty() || sameIgnoringCase(hostName, dosName)) return out;
  return out + " (" + platform::utf8ToCp437(hostName) + ")";
}

// --- The screen --------------------------------------------------------------------------

void ToolScreen::write(std::string_view text) {
  pc_.host.writeStdout(std::string(text));
}

void ToolScreen::begin(std::string_view tool, std::string_view action, std::string_view path,
                       bool longWork) {
  longWork_ = longWork;
  begun_ = true;
  startMs_ = pc_.nowMs();
  drawn_ = false;
  std::string title = std::string(tool) + " - " + std::string(action);
  if (!path.empty()) {
    // Room for the path is 77 columns less the title and " - ". A 20-character title leaves 54; a
    // title of 74 or more leaves 0, and tailFitted then gives an empty path.
    const std::size_t room =
        title.size() + 3 < kRowWidth - 2 ? kRowWidth - 2 - title.size() - 3 : 0;
    title += " - " + tailFitted(path, room);
  }
  if (!terminal_) {
    write(title + "\r\n");
    return;
  }
  // Long work keeps rows 3 and 4 for progress, so its text starts at row 6 under a rule on row 5;
  // otherwise text starts at row 3 under a rule on row 2.
  const int firstText = longWork ? kCountsRow + 2 : kTitleRow + 2;
  std::string out =
      "\x1b[0m\x1b[2J" + at(kTitleRow) + "\x1b[7m" + padded(" " + title, kRowWidth + 1) + "\x1b[0m";
  out += at(firstText - 1) + std::string(kRowWidth, kRule);
  // Sets the scrolling region from the first text row to row 22, so later lines scroll only inside
  // it.
  out += "\x1b[" + std::to_string(firstText) + ";" + std::to_string(kLastTextRow) + "r";
  out += at(firstText);
  write(out);
}

void ToolScreen::line(std::string_view text) {
  std::string out;
  for (const std::string& piece : wrapLine(text)) out += piece + "\r\n";
  write(out);
}

void ToolScreen::text(std::string_view text) {
  write(text);
}

void ToolScreen::clearText() {
  if (!terminal_) return;
  const int firstText = longWork_ ? kCountsRow + 2 : kTitleRow + 2;
  write(at(firstText) + "\x1b[J");
}

void ToolScreen::progress(const WorkProgress& work) {
  if (!terminal_ || !begun_ || !longWork_) return;
  const std::uint64_t now = pc_.nowMs();
  // Throttled: after the first draw, a redraw comes at most once per 100 ms of the machine's
  // clock.
  if (drawn_ && now - lastDrawMs_ < kProgressIntervalMs) return;
  lastDrawMs_ = now;
  drawn_ = true;
  drawProgress(work);
}

void ToolScreen::finalProgress(const WorkProgress& work) {
  if (!terminal_ || !begun_ || !longWork_) return;
  drawProgress(work);
}

void ToolScreen::drawProgress(const WorkProgress& work) {
  ++progressDraws_;
  const std::uint64_t elapsedMs = pc_.nowMs() - startMs_;
  const std::uint64_t seconds = elapsedMs / 1000;
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%llu:%02llu",
                static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  std::string counts = "Files: " + groupedNumber(work.files) + "   Data: " + byteAmount(work.bytes);
  if (elapsedMs > 0) {
    // Bytes per second over the whole run; left out while no time has elapsed, so there is no
    // division by zero.
    counts += "   Rate: " + byteAmount(work.bytes * 1000 / elapsedMs) + "/s";
  }
  counts += std::string("   Elapsed: ") + elapsed;
  const std::string label = "Directory: ";
  // ESC 7 and ESC 8 save and restore the cursor, so drawing the fixed rows leaves the text cursor
  // where it was.
  std::string out =
      "\x1b"
      "7" +
      at(kDirectoryRow) +
      padded(label + tailFitted(work.directory, kRowWidth - label.size()), kRowWidth) +
      at(kCountsRow) + padded(counts, kRowWidth) +
      "\x1b"
      "8";
  write(out);
}

void ToolScreen::end() {
  if (!terminal_ || !begun_) return;
  // Releasing the scrolling rows moves the cursor home; it goes back below the text.
  write(
      "\x1b"
      "7"
      "\x1b[r"
      "\x1b"
      "8");
}

}  // namespace qz::tools
