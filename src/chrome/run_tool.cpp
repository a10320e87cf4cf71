/*
 * Runs a suite program as a child: finds it, saves the screen in slot 2 and the mouse cell, turns
 * mouse events off, then reinitialises the screen kit, returns to startDir and restores the mouse.
 */
#include <string>

#include "chrome/launcher.hpp"
#include "chrome/tool_search.hpp"
#include "platform/dos_types.hpp"
#include "ui/draw.hpp"
#include "ui/input.hpp"
#include "ui/prompts.hpp"
#include "ui/windows.hpp"

namespace qz {

namespace {

// Part is matched against the upper-cased name, so it must be given in upper case.
bool nameContains(std::string_view programName, std::string_view part) {
  return upperCase(programName).find(part) != std::string::npos;
}

// After the child: a fresh mouse driver state, the event handler and the check-mark cursor
// back, the cursor where it was before the run.
void restoreMouse(Shell& sh, int column, int row, bool wasShown) {
  if (!sh.tk.mousePresent) return;
  resetMouse(sh);
  enableMouseEvents(sh);
  setMouseTextCursor(sh, 0xF000, 0x0E12);
  mouseGotoCell(sh, column, row);
  if (wasShown) showMouse(sh);
}

}  // namespace

void runTool(Shell& sh, std::string_view argumentText, std::string_view programName) {
  auto& st = sh.st;
  const auto& roles = sh.tk.roles;

  const bool wasShown = sh.tk.mousePresent && sh.tk.mouseShown;
  hideMouse(sh);

  const std::string path = menu::locateTool(sh, programName);
  // Nothing is saved yet, so an unfound program only shows the message.
  if (path.empty()) {
    centredMessage(sh, "  File not found in path! ", 9, roles.lightMagenta, 15, roles.magenta,
                   1500);
    return;
  }

  const int mouseCol = mouseColumn(sh);
  const int mouseRowNow = mouseRow(sh);
  hideMouse(sh);
  saveSnapshot(sh, 2);

  // The file comparer gets a text cursor and, afterwards, a key pause before its screen is
  // replaced.
  const bool comparer = nameContains(programName, "QZX");
  if (comparer) showTextCursor(sh);
  disableMouseEvents(sh);

  const platform::ChildResult result = sh.pc.dos.exec(path, argumentText);

  hideTextCursor(sh);
  sh.pc.kit.reinitAfterChild();
  if (result.dosError == platform::dos_error::kNotEnoughMemory) {
    centredMessage(sh, " Out of Memory! ", 12, roles.lightMagenta, 15, roles.magenta, 1500);
  }
  sh.pc.dos.chDir(st.startDir.str());
  restoreMouse(sh, mouseCol, mouseRowNow, wasShown);

  if (nameContains(programName, "MORVELAN")) restoreSnapshot(sh, 2);
  if (comparer) {
    pressAnyKeyToResume(sh);
    restoreSnapshot(sh, 2);
  }
  // Discards any DOS error left by the run.
  sh.pc.runtime.ioResult();
}

}  // namespace qz
