#pragma once
// Key words, the mouse layer and the input operations every screen uses.

#include <cstdint>

#include "core/shell.hpp"

namespace qz {

namespace keys {
inline constexpr KeyWord kNone = 0xFFFF;
inline constexpr KeyWord kLeftButton = 0xEF00, kRightButton = 0xEE00, kBothButtons = 0xED00,
                         kCentreButton = 0xEC00, kLeftCentre = 0xEB00, kRightCentre = 0xEA00,
                         kAllButtons = 0xE900;
inline constexpr KeyWord kEsc = 0x011B, kEnter = 0x1C0D, kF1 = 0x3B00, kF10 = 0x4400,
                         kHome = 0x4700, kEnd = 0x4F00, kLeft = 0x4B00, kRight = 0x4D00,
                         kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100,
                         kCtrlF9 = 0x6600;
inline constexpr KeyWord kAltQ = 0x1000, kAltX = 0x2D00, kAltS = 0x1F00, kAltO = 0x1800,
                         kAltG = 0x2200, kAltA = 0x1E00, kAltC = 0x2E00, kAltI = 0x1700,
                         kAltH = 0x2300, kAltR = 0x1300, kAltV = 0x2F00, kAltL = 0x2600;
// The character byte of Esc: in lastKeyChar it also tells the item flow that the user left
// a submenu with Esc.
inline constexpr char kEscChar = 27;
}  // namespace keys

bool keyPending(Shell& sh);
bool mouseEventPending(Shell& sh);
KeyWord readKeyOrButton(Shell& sh);
void flushInput(Shell& sh);
KeyWord waitKey(Shell& sh);

// Mouse layer (all no-ops without a driver).
void resetMouse(Shell& sh);
void showMouse(Shell& sh);
void hideMouse(Shell& sh);
void enableMouseEvents(Shell& sh);
void disableMouseEvents(Shell& sh);
bool mouseInBox(Shell& sh, int x1, int y1, int x2, int y2);
int mouseColumn(Shell& sh);
int mouseRow(Shell& sh);
void mouseGotoCell(Shell& sh, int column, int row);
void setMouseTextCursor(Shell& sh, std::uint16_t screenMask, std::uint16_t cursorMask);

}  // namespace qz
