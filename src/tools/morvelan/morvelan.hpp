#pragma once
// MORVELAN.EXE, boot-area backup and recovery: keeps a rescue copy of the first hard
// disk's master boot record and of the boot record of its active partition, compares the
// disk with it, and writes it back after a boot virus or a damaged partition table.
//
// Sectors are written only by Restore, only after the user said yes, and a restore that
// fails part-way puts back what it had already written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "tools/common/tool_cli.hpp"
#include "tools/morvelan/sector_disk.hpp"

namespace qz::tools::morvelan {

inline constexpr const char* kRescueName = "MORVELAN.SAV";

// What the actions need from the user: lines to show and yes/no questions.
struct Console {
  std::function<void(std::string_view)> say;
  std::function<bool(std::string_view)> ask;
};

struct RescuePlaces {
  std::string floppy;  // "A:\MORVELAN.SAV" when drive A holds a diskette, else empty
  std::string own;     // in the program's own directory (the current one when unknown)
};
RescuePlaces rescuePlaces(platform::Machine& pc, std::string_view programPath);
// Where a backup goes: on the diskette when there is one, else in the program's directory.
std::string backupTarget(const RescuePlaces& places);
// The rescue file to compare and restore with: the diskette's when it has one, else the
// one in the program's directory; empty when neither exists.
std::string existingRescueFile(platform::Dos& dos, const RescuePlaces& places);

enum class Outcome {
  // Backup
  Saved,
  AlreadySaved,
  Kept,  // the user kept the rescue file that was there
  FileWriteFailed,
  // Any action
  NoDisk,
  ReadFailed,
  DamagedBootArea,    // a boot area on the disk lacks its signature: not saved
  BadPartitionTable,  // several active partitions, or one outside the disk
  NoRescueFile,
  RescueUnusable,  // not a rescue file, unknown version, damaged, or without signature
  OtherDisk,
  // Compare
  Match,
  Differ,
  // Restore
  NothingToWrite,
  Declined,
  Restored,
  WriteFailedUndone,   // nothing changed on the disk in the end
  WriteFailedChanged,  // the disk could not be put back as it was
};

Outcome backupBootAreas(SectorDisk& disk, platform::Dos& dos, const std::string& target,
                        std::uint16_t date, std::uint16_t time, Console& con);
Outcome compareBootAreas(SectorDisk& disk, platform::Dos& dos, const std::string& rescuePath,
                         Console& con);
Outcome restoreBootAreas(SectorDisk& disk, platform::Dos& dos, const std::string& rescuePath,
                         Console& con);

// Name, usage and help of the program (it takes no arguments).
const ToolInfo& morvelanInfo();

// The menu run: Backup, Compare, Restore, Esc; after each action a key brings the menu
// back (Esc leaves). terminal: standard output is a terminal, which gets the tools' screen
// layout (cleared, title row, the menu redrawn below it). Returns the exit status (0).
int runMorvelan(platform::Machine& pc, std::string_view programPath, bool terminal = false);

}  // namespace qz::tools::morvelan
