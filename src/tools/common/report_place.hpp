#pragma once
// Where the suite's tools keep their reports: the root of the drive they work on, or the
// home directory when that drive is remote, substituted or not available. The home
// directory is chosen as the shell chooses it, so both look in the same place.

#include <string>
#include <string_view>

#include "platform/machine.hpp"

namespace qz::tools {

// The running tool's own DOS path: QZ_DOS_PROGRAM when the shell started it, else the DOS
// path of the executable when it lies on a drive of the machine; empty otherwise.
std::string ownProgramPath(platform::Machine& pc);

// The master boot record of the first hard disk carries the boot signature and an entry
// whose boot indicator is 80h.
bool firstDiskHasActivePartition(platform::Machine& pc);

// "A:\" when COMSPEC names drive A or B (or is unset), else "C:\" when the first hard disk
// has an active partition, else the directory of the program path with its backslash (the
// current directory when the program path is empty).
std::string homeDirectory(platform::Machine& pc, std::string_view programPath);
// The directory of the program's own DOS path, with its trailing backslash (the current
// directory when the path is not known).
std::string programDirectory(platform::Machine& pc, std::string_view programPath);

// The root of the drive ("D:\"), or homeDirectory when the drive is not available, remote
// or SUBST.
std::string reportDirectory(platform::Machine& pc, char driveLetter, std::string_view programPath);
std::string reportDirectory(platform::Machine& pc, char driveLetter);

}  // namespace qz::tools
