#pragma once
// One step of the signature tree copy (backup to or restore from the floppy).

#include "core/shell.hpp"

namespace qz {

// Copies the signature file of the directory the walk has entered (walkDir, current) to the
// other side; sets copyStopped when the user stopped the copy or a write failed.
void copySignatureFile(Shell& sh);

}  // namespace qz
