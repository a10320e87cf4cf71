/*
 * Chooses colour role values for the video mode and builds every screen element's colours from
 * those roles. A monochrome mode therefore changes all elements at once without a second element
 * table.
 */
#include "ui/colours.hpp"

namespace qz {

ColorRoles colorRolesFor(int videoMode) {
  // In mode 7 the first and ninth roles become 0, the second to eighth become 7, and the tenth to
  // sixteenth become 15. Other modes give each role its own index in field order, 0 to 15.
  if (videoMode == 7) {
    // Monochrome: every role becomes black, normal or bright.
    return ColorRoles{0, 0, 7, 7, 7, 7, 7, 7, 0, 15, 15, 15, 15, 15, 15, 15};
  }
  return ColorRoles{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
}

ScreenColours deriveElementColours(const ColorRoles& r) {
  ScreenColours c;
  c.treeText = {r.white, r.blue};
  c.browserWindow = {r.lightCyan, r.blue};
  c.titleBar = {r.white, r.red};
  c.menuBar = {r.lightCyan, r.blue};
  c.splash = {r.yellow, r.red};
  c.panelText = {r.white, r.cyan};
  c.panelFrame = {r.black, r.cyan};
  c.helpLine = {r.white, r.red};
  c.treeCursor = {r.black, r.lightGray};
  c.scanMenu = {r.yellow, r.red};
  c.integrityMenu = {r.white, r.red};
  c.menuSelected = {r.white, r.lightGray};
  c.promptLine = {r.white, r.blue};
  c.driveBar = {r.yellow, r.red};
  c.driveCursor = {r.black, r.lightGray};
  c.splashEmblem = {r.lightBlue, r.black};
  c.desktop = {r.white, r.black};
  c.question = {r.black, r.magenta};
  c.submenuCursor = {r.black, r.lightGray};
  c.menuSelectedText = r.black;
  c.shadow = r.black;
  return c;
}

}  // namespace qz
