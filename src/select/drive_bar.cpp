// The drive bar on row 3 and the drive availability test.

#include <string>

#include "select/drive_bar.hpp"
#include "ui/draw.hpp"

namespace qz {

bool isDriveAvailable(Shell& sh, char letter) {
  const char upper = upperChar(letter);
  if (upper < 'A' || upper > 'Z') return false;
  // IOCTL 4409h reads no medium: a diskette drive without a diskette still exists.
  const auto attributes = sh.pc.dos.deviceAttributes(static_cast<std::uint8_t>(upper - 'A' + 1));
  sh.pc.runtime.ioResult();
  if (!attributes) return false;
  sh.st.driveIsRemote = (*attributes & 0x1000) != 0;
  sh.st.driveIsSubst = (*attributes & 0x8000) != 0;
  return true;
}

bool drawDriveBar(Shell& sh, char letter) {
  auto& st = sh.st;
  st.driveLetter = upperChar(letter);
  st.driveSpec = std::string{st.driveLetter, ':'};

  const auto& bar = st.elementColours.driveBar;
  writeAt(sh, 1, 3, st.blankLine, bar.bg, bar.bg);
  for (char d = 'A'; d <= st.lastDriveLetter && d <= 'Z'; ++d) {
    if (isDriveAvailable(sh, d))
      writeAt(sh, 3 * (d - 'A' + 1), 3, std::string{' ', d, ':'}, bar.fg, bar.bg);
  }
  const char shown = st.driveLetter;
  if (!isDriveAvailable(sh, shown)) return false;
  const auto& cursor = st.elementColours.driveCursor;
  writeAt(sh, 3 * (shown - 'A' + 1), 3, std::string{' ', shown, ':'}, cursor.fg, cursor.bg);
  return true;
}

}  // namespace qz
