// The report viewer: a text file paged in a large magenta window. Each page is written in
// an invisible colour and then coloured cell by cell in one pass, so a half-coloured page
// is never seen; the three shade characters get colours of their own.

#include "select/report_viewer.hpp"

#include <array>
#include <string>

#include "chrome/main_screen.hpp"
#include "platform/dos.hpp"
#include "select/drive_bar.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

// Seventeen report lines make one page; the paging keys in viewReport use 17 and 16 as literals,
// so a page step of 16 lines keeps one line of the old page in view.
constexpr int kPageLines = 17;

// The directory is only used in the prompt shown when the file cannot be opened; the path is what
// is opened and paged.
struct ReportChoice {
  std::string directory;
  std::string path;
  bool startupFile;  // AUTOEXEC.BAT or CONFIG.SYS: the prompt shows the file name
};

// Reports lie in the root of the tools' drive, or in the home directory when that drive is
// not available, remote or substituted.
std::string reportDirectory(Shell& sh) {
  auto& st = sh.st;
  // This upper-cases driveSpec in the shell state itself, not only in a copy, so the drive letter
  // read next is upper case.
  st.driveSpec = upperCase(st.driveSpec.str());
  const char letter = st.driveSpec.empty() ? st.driveLetter : st.driveSpec[0];
  // The remote and subst flags are only valid after isDriveAvailable has set them, so they must be
  // read after that call; the && skips them when the drive is unknown.
  if (isDriveAvailable(sh, letter) && !st.driveIsRemote && !st.driveIsSubst)
    return std::string(1, letter) + ":\\";
  return st.homeDir.str();
}

ReportChoice chooseReport(Shell& sh, char letter) {
  // A and C are matched in upper case only and always give the startup files of C:\, whatever
  // drive the tools use.
  if (letter == 'A') return {"C:\\", "C:\\AUTOEXEC.BAT", true};
  if (letter == 'C') return {"C:\\", "C:\\CONFIG.SYS", true};
  const std::string dir = reportDirectory(sh);
  if (letter == 'X' || letter == 'x') return {dir, dir + "QZX.RPT", false};
  if (sh.st.selectedItem == MenuItem::VirusScanner) return {dir, dir + "QZSCAN.RPT", false};
  const std::string rpt = dir + "QZB.RPT";
  // QZB.HIS is taken whenever QZB.RPT cannot be opened, without a check of its own; if it is
  // missing too, viewReport shows the not-found prompt.
  return {dir, reportFileExists(sh, rpt) ? rpt : dir + "QZB.HIS", false};
}

// Reads the reader to its end, so the reader is spent afterwards; drawPage opens a reader of its
// own for every page.
int countLines(platform::DosTextReader& file) {
  int n = 0;
  std::string line;
  while (file.readLine(line)) ++n;
  return n;
}

void drawPage(Shell& sh, const std::string& path, int topLine) {
  auto& kit = sh.pc.kit;
  const auto& r = sh.tk.roles;
  kit.gotoXY(1, 1);
  platform::DosTextReader file(sh.pc.dos);
  file.open(path);
  std::string line;
  // Skips topLine lines from the start on every redraw, so each page costs time in proportion to
  // how far down it lies; a file shorter than topLine just leaves nothing to show.
  for (int i = 0; i < topLine && file.readLine(line); ++i) {
  }
  std::array<std::string, 18> page;
  int read = 0;
  while (read < kPageLines && file.readLine(line, 75))
    page[static_cast<std::size_t>(read++)] = line;
  fillBox(sh, 4, 4, 76, 21, ' ', 15, r.magenta);
  setColours(sh, r.magenta, r.magenta);
  // The cursor guard stops before window row 18, so no more than 17 lines are written and the
  // window never scrolls.
  for (int i = 0; i < read && kit.whereY() < 18; ++i)
    kit.writeLn(page[static_cast<std::size_t>(i)]);
  // White is set back before the recolouring, so later writes in the viewer are readable.
  setColours(sh, r.white, r.magenta);
  recolourViewer(sh);
}

}  // namespace

bool reportFileExists(Shell& sh, std::string_view path) {
  if (path.empty()) return false;
  std::uint16_t handle = 0;
  if (sh.pc.dos.open(path, platform::dos_mode::kRead, handle) != 0) {
    sh.pc.runtime.ioResult();
    return false;
  }
  sh.pc.dos.close(handle);
  return true;
}

void recolourViewer(Shell& sh) {
  const auto& r = sh.tk.roles;
  for (int row = 3; row <= 21; ++row) {
    for (int col = 3; col <= 76; ++col) {
      // The character is taken from the high byte of the cell word; every cell from row 3 to 21
      // and column 3 to 76 is rewritten, the frame included.
      const auto ch = static_cast<std::uint8_t>(readCell(sh, row, col) >> 8);
      int fg = r.white, bg = 5;
      if (ch == 0xB2) {
        fg = r.green;
        bg = 1;
      } else if (ch == 0xB1) {
        fg = r.lightGreen;
        bg = r.blue;
      } else if (ch == 0xB0) {
        fg = 15;
        bg = r.green;
      }
      // The attribute keeps the background in the high nibble: foreground 15 on background 1 gives
      // 15 + 16 = 31.
      sh.pc.kit.changeAttr(col, row, 1, static_cast<std::uint8_t>(fg + 16 * bg));
    }
  }
}

void viewReport(Shell& sh, char letter) {
  auto& st = sh.st;
  auto& pc = sh.pc;
  hideMouse(sh);
  // Reports are opened read-only; the default file mode is restored on both ways out.
  pc.fileMode = platform::dos_mode::kRead;
  const ReportChoice report = chooseReport(sh, letter);

  platform::DosTextReader file(pc.dos);
  if (file.open(report.path) != 0) {
    pc.runtime.ioResult();
    showPrompt(sh, "No report file was found in directory " + report.directory);
    waitKey(sh);
    pc.fileMode = st.defaultFileMode;
    return;
  }

  const auto& r = sh.tk.roles;
  openWindow(sh, r.lightMagenta, r.magenta, 3, 3, 76, 21);
  drawShadow(sh, st.elementColours.shadow, 3, 3, 76, 21);
  pc.kit.window(4, 4, 76, 22);
  setColours(sh, r.white, r.magenta);
  showPrompt(
      sh, report.startupFile ? report.path : "Press a key for the next page, Esc to quit viewing.");

  const int lineCount = countLines(file);
  int topLine = 0;
  // A value no page can have, so the first pass always draws.
  int shownTop = -100;
  if (lineCount == 0) {
    waitKey(sh);
  } else {
    for (;;) {
      if (topLine != shownTop) {
        // End and PgDn give a negative top for files under 17 lines: with 10 lines PgDn gives 10 −
        // 17 = −7, which is clamped to 0 here.
        if (topLine < 0) topLine = 0;
        drawPage(sh, report.path, topLine);
        shownTop = topLine;
      }
      const KeyWord k = readKeyOrButton(sh);
      if (k == keys::kEsc || k == keys::kRightButton) break;
      switch (k) {
        case keys::kHome:
          topLine = 0;
          break;
        case keys::kEnd:
          topLine = lineCount > 16 ? lineCount - 17 : 0;
          break;
        case keys::kPgUp:
        case keys::kCentreButton:
          topLine = topLine >= 17 ? topLine - 16 : 0;
          break;
        case keys::kPgDn:
        case keys::kLeftButton:
          // With 40 lines PgDn goes from 0 to 16, then from 16 to 23 (the last page), because 16 +
          // 17 = 33 > 23.
          topLine = topLine + 17 > lineCount - 17 ? lineCount - 17 : topLine + 16;
          break;
        case keys::kUp:
          if (topLine > 0) --topLine;
          break;
        case keys::kDown:
          if (topLine < lineCount - 17) ++topLine;
          break;
        default:
          break;
      }
    }
  }
  file.close();
  // The viewer's window is closed only above depth 2.
  if (sh.tk.windowDepth > 2) closeWindows(sh, 1);
  pc.fileMode = st.defaultFileMode;
  showMouse(sh);
}

}  // namespace qz
