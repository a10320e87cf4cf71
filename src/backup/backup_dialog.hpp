#pragma once
// The off-line backup and restore of the signature tree between a partition and a floppy.

#include "core/shell.hpp"

namespace qz {

// The whole dialog: partition, Backup or Restore, floppy drive, the copy; returns when the
// user leaves it (Esc in the drive bar hands control to the main menu instead).
void offlineBackupDialog(Shell& sh);
// Writes the two items of the choice window, choice 1 (Backup) or 2 (Restore) highlighted,
// and the matching prompt.
void drawBackupChoice(Shell& sh, int choice);

}  // namespace qz
