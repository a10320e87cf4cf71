// The caution panel on the right half of the main screen: base memory and missing memory,
// the signatures file name, free space on the target, how often the integrity checker is
// started from AUTOEXEC.BAT, and resident-virus and Windows notes.

#include "panel/caution_panel.hpp"

#include <string>

#include "core/config_files.hpp"
#include "panel/memory_scan.hpp"
#include "panel/panel_layout.hpp"
#include "platform/dos.hpp"
#include "ui/draw.hpp"

namespace qz {

namespace {

constexpr int kLabelColumn = 43;
constexpr std::uint8_t kWindowsNoteAttr = 14 + 16 * 7;  // the same in colour and monochrome

void drawPanelBox(Shell& sh) {
  const auto& roles = sh.tk.roles;
  const auto& colours = sh.st.elementColours;
  const int bg = panel::background(sh);
  fillBox(sh, 40, 5, 71, 21, ' ', colours.panelFrame.fg, colours.panelFrame.bg);
  drawFrame(sh, 40, 5, 71, 21, roles.lightCyan, bg);
  drawShadow(sh, colours.shadow, 42, 6, 69, 20);
  writeAt(sh, 49, 6, " CAUTION PANEL ", roles.yellow, roles.lightGray);

  const auto& text = colours.panelText;
  writeAt(sh, kLabelColumn, 8, "Memory Stealing Setting:", text.fg, text.bg);
  writeAt(sh, kLabelColumn, 10, "Memory Reported by DOS:", text.fg, text.bg);
  writeAt(sh, kLabelColumn, 12, "Signatures File Name:", text.fg, text.bg);
  writeAt(sh, kLabelColumn, 14, "Available Space on Target:", text.fg, text.bg);
  writeAt(sh, kLabelColumn, 16, "Integrity Test Frequency:", text.fg, text.bg);
}

// The first AUTOEXEC.BAT line that starts the integrity checker with DAILY or WEEKLY
// decides; copyStopped serves as the found flag and stays set.
std::string integrityTestFrequency(Shell& sh) {
  std::string frequency = "Incomplete Installation!";
  platform::DosTextReader reader(sh.pc.dos);
  if (reader.open("C:\\AUTOEXEC.BAT") != 0) {
    sh.pc.runtime.ioResult();
    return frequency;
  }
  std::string line;
  while (!reader.eof() && reader.error() == 0 && !sh.st.copyStopped) {
    if (!reader.readLine(line, 255)) break;
    line = upperCase(line);
    if (line.find("QZB") == std::string::npos) continue;
    if (line.find("DAILY") != std::string::npos) {
      frequency = "Daily.";
      sh.st.copyStopped = true;
    } else if (line.find("WEEKLY") != std::string::npos) {
      frequency = "Weekly.";
      sh.st.copyStopped = true;
    }
  }
  reader.close();
  sh.pc.runtime.ioResult();
  return frequency;
}

}  // namespace

void drawCautionPanel(Shell& sh) {
  auto& st = sh.st;
  drawPanelBox(sh);

  loadStealThreshold(sh);
  const unsigned baseKb = sh.pc.bios.baseMemoryKb();
  if (st.stealThresholdKb + baseKb > 640) reviewStealThreshold(sh);

  panel::writeValue(sh, panel::kThresholdRow, panel::thresholdLine(st.stealThresholdKb));

  const unsigned rest = baseKb % 64;
  if (rest != 0 && 64 - rest > st.stealThresholdKb) {
    panel::writeValue(sh, panel::kMemoryRow, panel::missingLine(64 - rest - st.stealThresholdKb));
    panel::writeWarning(sh, panel::kLowMemoryWarning);
    reviewStealThreshold(sh);
  } else {
    panel::writeValue(sh, panel::kMemoryRow, panel::memoryLine(baseKb));
  }

  st.sigFileName = readIntegrityIni(sh);
  panel::writeValue(sh, panel::kSigNameRow, st.sigFileName);

  panel::writeValue(sh, panel::kFrequencyRow, integrityTestFrequency(sh));

  if (dir2Resident(sh)) {
    st.memVirusShown = true;
    panel::writeWarning(sh, " DIR-2 in memory ! ");
    return;
  }
  if (virus1963Resident(sh)) {
    st.memVirusShown = true;
    panel::writeWarning(sh, "  1963 in memory!  ");
    return;
  }
  if (st.windowsEnhanced) {
    writeAt(sh, panel::kValueColumn, panel::kWarningRow, " Glazeon Detection OFF ",
            kWindowsNoteAttr & 0x0F, kWindowsNoteAttr >> 4);
  }
}

}  // namespace qz
