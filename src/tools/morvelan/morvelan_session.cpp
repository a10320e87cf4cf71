/*
 * Runs MORVELAN's menu. Each pass finds the rescue-file places, shows the disk and rescue-file
 * state, reads one key, and hands Backup, Compare or Restore to the boot-area routines. Those
 * routines get the BIOS disk and a Console that prints to the tool screen. Backup always writes to
 * backupTarget, while Compare and Restore use the first existing file that existingRescueFile
 * finds. Both prefer the diskette in drive A over the program's directory.
 */
#include <cstdint>

#include "tools/common/console_io.hpp"
#include "tools/common/report_place.hpp"
#include "tools/common/tool_screen.hpp"
#include "tools/morvelan/morvelan.hpp"

namespace qz::tools::morvelan {

namespace {

constexpr std::uint16_t kEsc = 0x011B;

// True only for a non-empty path naming an existing entry that is not a directory, so an empty
// floppy place counts as absent without asking DOS.
bool fileExists(platform::Dos& dos, const std::string& path) {
  std::uint8_t attr = 0;
  return !path.empty() && dos.getAttr(path, attr) == 0 && !(attr & platform::dos_attr::kDirectory);
}

// Packs the clock's date the DOS directory way: year minus 1980 in bits 9 to 15, month in bits 5
// to 8 and day in bits 0 to 4.
std::uint16_t packedDate(platform::Machine& pc) {
  std::uint16_t year = 1980;
  std::uint8_t month = 1, day = 1;
  pc.date(year, month, day);
  // Clamps years before 1980 so the year field cannot go negative.
  if (year < 1980) year = 1980;
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Packs the time of day the DOS way, with seconds halved to fit five bits: 13:45:30 gives (13<<11)
// + (45<<5) + 15 = 26624 + 1440 + 15 = 28079.
std::uint16_t packedTime(platform::Machine& pc) {
  const platform::TimeOfDay t = pc.timeOfDay();
  return static_cast<std::uint16_t>((t.hours << 11) | (t.minutes << 5) | (t.seconds / 2));
}

void showHeading(platform::Machine& pc, ToolScreen& screen, SectorDisk& disk,
                 const RescuePlaces& places) {
  DiskIdentity id;
  if (disk.identity(id)) {
    screen.line("Disk: " + describeIdentity(id));
  } else {
    screen.line("Disk: the first hard disk (80h) is not present.");
  }
  const std::string rescue = existingRescueFile(pc.dos, places);
  // The value is ignored, since a rescue file that does not exist yet is an expected state here.
  pc.runtime.ioResult();
  if (rescue.empty()) {
    screen.line("Rescue file: none yet; Backup writes " + backupTarget(places) + ".");
  } else {
    screen.line("Rescue file: " + rescue + ".");
  }
  screen.line();
  screen.line("  B  Backup   save the master boot record and the boot record");
  screen.line("  C  Compare  check the disk's boot areas against the rescue file");
  screen.line("  R  Restore  write the saved boot areas back to the disk");
  screen.line("  Esc         leave");
  screen.text("Your choice: ");
}

}  // namespace

// The floppy place stays empty without a diskette whose free space DOS can tell, and that makes
// backupTarget fall back to own.
RescuePlaces rescuePlaces(platform::Machine& pc, std::string_view programPath) {
  RescuePlaces p;
  // A diskette is in drive A when DOS can tell its free space.
  if (pc.dos.driveExists('A') && pc.dos.diskFree(1) >= 0)
    p.floppy = std::string("A:\\") + kRescueName;
  pc.runtime.ioResult();
  p.own = programDirectory(pc, programPath) + kRescueName;
  return p;
}

std::string backupTarget(const RescuePlaces& places) {
  return places.floppy.empty() ? places.own : places.floppy;
}

std::string existingRescueFile(platform::Dos& dos, const RescuePlaces& places) {
  if (fileExists(dos, places.floppy)) return places.floppy;
  if (fileExists(dos, places.own)) return places.own;
  return {};
}

const ToolInfo& morvelanInfo() {
  static const ToolInfo info{
      "MORVELAN.EXE",
      "boot-area backup and recovery tool",
      "Usage: MORVELAN   (no arguments: the menu of Backup, Compare and Restore)",
      {"  B  Backup   save the first hard disk's master boot record and boot record",
       "  C  Compare  check the disk's boot areas against the rescue file",
       "  R  Restore  write the saved boot areas back to the disk (after a yes)",
       "Rescue file: A:\\MORVELAN.SAV with a diskette in drive A, else beside the program."},
      [](std::string_view tail) {
        // Accepts only a tail of spaces and tabs, an empty one included, so any argument makes the
        // command line invalid.
        return tail.find_first_not_of(" \t") == std::string_view::npos;
      }};
  return info;
}

int runMorvelan(platform::Machine& pc, std::string_view programPath, bool terminal) {
  BiosDisk disk(pc.bios);
  ToolScreen screen(pc, terminal);
  Console con;
  con.say = [&](std::string_view line) { screen.line(line); };
  con.ask = [&](std::string_view question) { return askYes(pc, question); };
  screen.begin("MORVELAN boot-area backup and recovery", "Menu", "", false);

  // Places are fetched again on every pass, so a diskette put in or taken out between actions
  // changes where files are read and written.
  for (;;) {
    const RescuePlaces places = rescuePlaces(pc, programPath);
    screen.clearText();
    showHeading(pc, screen, disk, places);
    std::uint16_t key = 0;
    char choice = 0;
    // Keys other than B, C, R and Esc are ignored. The low byte of the key code is the character,
    // and clearing bit 5 turns 'b' (62h) into 'B' (42h).
    while (!choice) {
      key = readKey(pc);
      if (key == kEsc) break;
      const char c = static_cast<char>(key & 0xFF);
      if (c == 'b' || c == 'B' || c == 'c' || c == 'C' || c == 'r' || c == 'R') {
        choice = static_cast<char>(c & ~0x20);
      }
    }
    if (key == kEsc) {
      screen.line("Esc");
      break;
    }
    screen.line(std::string(1, choice));
    screen.line();
    switch (choice) {
      case 'B':
        backupBootAreas(disk, pc.dos, backupTarget(places), packedDate(pc), packedTime(pc), con);
        break;
      case 'C': {
        const std::string file = existingRescueFile(pc.dos, places);
        if (file.empty()) {
          con.say("No rescue file was found in " +
                  (places.floppy.empty() ? places.own : places.floppy + " or " + places.own) + ".");
          con.say("Make one with Backup first.");
        } else {
          compareBootAreas(disk, pc.dos, file, con);
        }
        break;
      }
      // Only 'R' reaches here, as choice is always 'B', 'C' or 'R'.
      default: {
        const std::string file = existingRescueFile(pc.dos, places);
        if (file.empty()) {
          con.say("No rescue file was found in " +
                  (places.floppy.empty() ? places.own : places.floppy + " or " + places.own) +
                  ": there is nothing to restore.");
        } else {
          restoreBootAreas(disk, pc.dos, file, con);
        }
        break;
      }
    }
    pc.runtime.ioResult();
    screen.line();
    screen.text("Press a key for the menu, Esc to leave. ");
    if (readKey(pc) == kEsc) {
      screen.line();
      break;
    }
    screen.line();
  }
  screen.end();
  // The exit status is clean whichever actions ran and however they ended.
  return kExitClean;
}

}  // namespace qz::tools::morvelan
