// Free space of the selected drive and the field under the caution panel that shows it.

#include <cstdint>
#include <limits>
#include <string>

#include "chrome/free_space.hpp"
#include "ui/draw.hpp"

namespace qz {

void writeFreeSpaceField(Shell& sh, std::string_view text) {
  const int bg = sh.st.elementColours.panelText.bg;
  const int fg = sh.tk.roles.black;
  writeAt(sh, 45, 15, std::string(19, ' '), fg, bg);
  if (!text.empty()) writeAt(sh, 45, 15, text, fg, bg);
}

void measureTargetFree(Shell& sh) {
  auto& st = sh.st;
  st.targetFree = 0;
  if (st.driveSpec.empty()) return;
  const char letter = upperChar(st.driveSpec[0]);
  // Only the diskette drives and the first hard-disk partitions are measured.
  if (letter < 'A' || letter > 'E') return;
  const std::int64_t bytes = sh.pc.dos.diskFree(static_cast<std::uint8_t>(letter - 'A' + 1));
  if (sh.pc.runtime.ioResult() != 0) return;
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  st.targetFree = static_cast<std::int32_t>(bytes > kMax ? kMax : bytes);
}

void reportLostSpace(Shell& sh) {
  auto& st = sh.st;
  measureTargetFree(sh);
  std::string text;
  if (st.targetFree > 0) {
    if (st.targetFree < st.targetFreeBefore) {
      text = "Lost " + std::to_string(st.targetFreeBefore - st.targetFree) + " bytes.";
    } else {
      text = std::to_string(st.targetFree) + " bytes.";
    }
  }
  writeFreeSpaceField(sh, text);
}

}  // namespace qz
