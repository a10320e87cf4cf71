// The comparison of the program file with its reference record, and the report of it.

#include "selfcheck/self_check.hpp"

#include <algorithm>
#include <string>

#include "panel/memory_scan.hpp"
#include "selfcheck/repair.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/sound.hpp"

namespace qz {

namespace {

// The header words equal the reference; with a placement (an ELF program file, whose
// header does not carry the file's size) the size must equal the recorded size as well.
bool fileMatchesReference(const SelfCheckState& s) {
  if (!std::equal(s.currentHeader.begin(), s.currentHeader.end(), s.selfReference.begin())) {
    return false;
  }
  return !s.referencePlacement || s.currentSize == s.referencePlacement->fileSize;
}

std::string sizeDifference(const SelfCheckState& s) {
  const auto d = static_cast<std::int32_t>(static_cast<std::int64_t>(s.currentSize) -
                                           static_cast<std::int64_t>(s.referenceSize));
  return cutTo(std::to_string(d), 8);
}

}  // namespace

bool hasForceRestoreOption(Shell& sh) {
  const auto& runtime = sh.pc.runtime;
  for (std::size_t i = 1; i <= runtime.paramCount(); ++i) {
    if (upperCase(runtime.paramStr(i)).find("/FR") != std::string::npos) return true;
  }
  return false;
}

void selfCheck(Shell& sh, bool haltAfter) {
  auto& st = sh.st;
  auto& s = sh.self;
  if (hasForceRestoreOption(sh)) {
    haltAfter = true;
    st.selfCheckPossible = true;
    st.forceRestore = true;
  }
  if (!st.selfCheckPossible && !st.forceRestore) return;
  if (!st.forceRestore && fileMatchesReference(s)) return;

  chirpDown(sh);
  if (st.forceRestore) s.referenceSize = s.currentSize;
  sh.pc.kit.gotoXY(1, sh.pc.kit.whereY() + 1);
  writeCentredLine(sh, "Size changed by " + sizeDifference(s) + " bytes!");

  s.restored = selfcheck::restoreProgramFile(sh);

  if (s.currentSize > s.referenceSize) {
    st.virusAlarm = true;
    if (s.restored) {
      writeCentredLineBright(sh, "The file was self restored!");
      writeCentredLine(sh, "Rebooting after restoration is recommended!");
      writeCentredLineBright(sh, "VIR-CODE file generated. Check with QZSCAN!");
      writeCentredLine(sh, "Press any key...");
    }
    waitKey(sh);
    if (haltAfter) sh.pc.runtime.halt(1);
    return;
  }

  // A forced restore that failed (no room for the image, an I/O error) is reported as the
  // corruption it leaves, and the run ends as after any failed repair, never with the
  // status of a successful forced restore.
  const bool forcedAndRestored = st.forceRestore && s.restored;
  writeCentredLineBright(sh, forcedAndRestored ? "The file was self restored!"
                                               : "The program was corrupted. Replace from backup!");
  writeCentredLine(sh, "Press any key...");
  waitKey(sh);
  if (virus1963Resident(sh)) return;
  if (haltAfter) sh.pc.runtime.halt(st.forceRestore && !s.restored ? 1 : 2);
}

}  // namespace qz
