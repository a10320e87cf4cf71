/*
 * Resets the run's browse state and selection, derives the element colours and records the
 * program's own directory. It then joins the upper-cased arguments into one tail and removes each
 * switch from it as it is recognised. A drive letter with a colon left at the start of the tail
 * then selects the starting drive.
 */
#include "startup/command_line.hpp"

#include <string>

#include "select/drive_bar.hpp"
#include "ui/colours.hpp"
#include "ui/draw.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

// Deletes the first occurrence of a switch from the tail; true when it was there.
bool takeSwitch(std::string& tail, std::string_view option) {
  // Matching is by substring anywhere in the tail, so the switch also counts when it sits inside a
  // longer argument.
  auto at = tail.find(option);
  if (at == std::string::npos) return false;
  tail.erase(at, option.size());
  return true;
}

}  // namespace

void parseCommandLine(Shell& sh) {
  auto& st = sh.st;
  auto& pc = sh.pc;

  st.dirTop = 1;
  st.selectedItem = MenuItem::IntegrityTest;
  st.lastSearchRoot.clear();
  st.toolStartPath.clear();
  st.subdirSwitch.clear();
  st.prevWalkLevel = 0;
  st.walkLevel = 1;
  st.dirCount = 0;

  st.elementColours = deriveElementColours(sh.tk.roles);
  st.desktopChar = static_cast<char>(0xB1);
  st.blankLine = std::string(80, ' ');
  hideTextCursor(sh);
  st.driveLetter = st.startDir.empty() ? 'C' : st.startDir[0];

  const ShortString<79> ownPath = pc.dos.fExpand(pc.runtime.paramStr(0));
  st.programDir = platform::Dos::fSplit(ownPath.str()).dir;

  ShortString<79> collected;
  // Arguments are joined without separators, so the arguments "/V" and "C:" become "/VC:".
  for (std::size_t i = 1; i <= pc.runtime.paramCount(); ++i)
    collected += upperCase(pc.runtime.paramStr(i));
  std::string tail = collected.str();

  // /COMP ends the run with status 0 before any other switch takes effect.
  if (tail.find("/COMP") != std::string::npos) pc.runtime.halt(0);
  if (takeSwitch(tail, "/ST")) st.glazeonMode = true;
  st.startAction = takeSwitch(tail, "/0") ? StartAction::Wait : StartAction::AcceptAtOnce;
  if (takeSwitch(tail, "/V")) st.selectedItem = MenuItem::VirusScanner;
  // /R is handled after /0, so it forces Wait whether or not /0 was given.
  if (takeSwitch(tail, "/R")) {
    st.startAction = StartAction::Wait;
    st.selectedItem = MenuItem::BootRecovery;
  }

  // Only the tail's first two characters count, after every switch has been removed: "/VC:"
  // becomes "C:" and selects drive C.
  if (tail.size() >= 2 && tail[1] == ':' && tail[0] >= 'A' && tail[0] <= 'Z') {
    st.driveLetter = tail[0];
    if (isDriveAvailable(sh, st.driveLetter)) {
      pc.dos.chDir(std::string(1, st.driveLetter) + ":\\");
      if (pc.runtime.ioResult() != 0) {
        pc.dos.chDir(st.startDir.str());
        st.driveLetter = st.startDir.empty() ? 'C' : st.startDir[0];
      }
    }
  }
  pc.runtime.ioResult();
}

}  // namespace qz
