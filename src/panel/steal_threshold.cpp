// The memory-stealing threshold: the number of kilobytes missing below the next multiple
// of 64 that the user accepted on this machine, kept in byte 11 of QZ.INI.

#include <string>

#include "core/config_files.hpp"
#include "panel/caution_panel.hpp"
#include "panel/panel_layout.hpp"
#include "ui/prompts.hpp"
#include "ui/windows.hpp"

namespace qz {

void loadStealThreshold(Shell& sh) {
  readThresholdRecord(sh);
}

void reviewStealThreshold(Shell& sh) {
  auto& st = sh.st;
  readThresholdRecord(sh);
  const unsigned oldThreshold = st.stealThresholdKb;

  panel::writeValue(sh, panel::kThresholdRow, "Reset to 0 Kbyte.        ");

  // Started from a floppy: one kilobyte is always accepted.
  st.stealThresholdKb = !st.homeDir.empty() && upperChar(st.homeDir[0]) == 'A' ? 1 : 0;

  const unsigned baseKb = sh.pc.bios.baseMemoryKb();
  const unsigned rest = baseKb % 64;
  if (rest == 0 || 64 - rest <= st.stealThresholdKb) return;
  const unsigned missing = 64 - rest;

  // A smaller loss than the one already accepted is taken without asking.
  const bool ask = missing >= oldThreshold;
  if (ask) {
    const bool yes = askYesNo(sh, "Confirm setting memory stealing threshold to " +
                                      std::to_string(missing) + " Kbytes. (Y/N)?");
    if (!yes) {
      closeWindows(sh, 1);
      panel::writeValue(sh, panel::kThresholdRow, panel::thresholdLine(0));
      panel::writeValue(sh, panel::kMemoryRow, panel::missingLine(missing));
      panel::writeWarning(sh, panel::kLowMemoryWarning);
      return;
    }
  }

  writeThresholdRecord(sh, static_cast<std::uint8_t>(missing));

  if (ask) closeWindows(sh, 1);
  panel::writeValue(sh, panel::kThresholdRow, panel::thresholdLine(missing));
  panel::writeValue(sh, panel::kMemoryRow, panel::memoryLine(baseKb));
  writeAt(sh, panel::kWarningColumn, panel::kWarningRow, std::string(19, ' '), sh.tk.roles.black,
          panel::background(sh));
}

}  // namespace qz
