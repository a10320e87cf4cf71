#pragma once
#include <cstdint>

#include "core/shell.hpp"

namespace qz {

// Whether DOS knows the drive (either case); sets driveIsRemote and driveIsSubst from its
// attributes. Reads no medium, so a floppy drive without a diskette counts as available.
bool isDriveAvailable(Shell& sh, char letter);
// Redraws the drive bar on row 3 with the letter's drive highlighted and makes it driveLetter
// and driveSpec; true when that drive is available (false: no drive is highlighted).
bool drawDriveBar(Shell& sh, char letter);
// The drive bar's selection loop. Ends with a drive accepted, after a click on the menu bar
// (nothing accepted), or through enterMainMenu on Esc. AcceptAtOnce accepts without a key.
void selectDrive(Shell& sh, StartAction autoAccept);

}  // namespace qz
