/*
 * Carries out Backup, Compare and Restore on a SectorDisk and talks to the user through a Console.
 * Backup reads the disk's identity, master boot record and active boot record, then writes them as
 * a rescue file. Compare and Restore first go through load, which checks the rescue file and then
 * reads the present sectors into a Loaded. tellDifferences reports the differences. Restore then
 * writes only the sectors that differ, reads each one back to check it, and after a failure puts
 * back the old contents of what it touched.
 */
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/dos_types.hpp"
#include "tools/common/report_text.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/morvelan/morvelan.hpp"

namespace qz::tools::morvelan {

namespace {

namespace err = platform::dos_error;

// Ranges listed for one sector before the rest is only counted.
constexpr std::size_t kShownRanges = 8;

std::string serialText(std::uint32_t serial) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X-%04X", serial >> 16, serial & 0xFFFF);
  return buf;
}

std::string savedText(const RescueRecord& r) {
  return dosStampText(r.date, r.time);
}

// Only bytes 1BEh to 1FDh are compared, the four entries, leaving out the boot code and the
// signature.
bool sameTable(const Sector& a, const Sector& b) {
  return std::equal(a.begin() + kPartitionTable, a.begin() + kSignature,
                    b.begin() + kPartitionTable);
}

// The rescue file and the disk's present boot areas, once both have been found usable.
struct Loaded {
  RescueRecord saved;
  RescueProblem problem = RescueProblem::None;
  Sector mbr{};
  // Read only when the rescue file holds a boot record; otherwise it stays zero.
  Sector bootRecord{};
};

// Reads and checks the rescue file against the disk; an outcome when it cannot be used.
// A file whose sectors lack the boot signature can still be compared, never restored.
std::optional<Outcome> load(SectorDisk& disk, platform::Dos& dos, const std::string& path,
                            bool forRestore, Console& con, Loaded& out) {
  // The checks run in a fixed order: file present and readable, layout usable, same disk identity,
  // sectors readable, same volume serial. A mismatched identity is therefore refused before any
  // sector is read.
  std::string bytes;
  if (path.empty()) {
    con.say("No rescue file was found. Make one with Backup first.");
    return Outcome::NoRescueFile;
  }
  // A nonzero return is a DOS error code. Only file-not-found and path-not-found count as no
  // rescue file; any other error makes the file unusable.
  if (std::uint16_t e = readWholeFile(dos, path, bytes)) {
    if (e == err::kFileNotFound || e == err::kPathNotFound) {
      con.say("No rescue file " + path + " was found. Make one with Backup first.");
      return Outcome::NoRescueFile;
    }
    con.say("The rescue file " + path + " cannot be read (DOS error " + std::to_string(e) + ").");
    return Outcome::RescueUnusable;
  }
  out.problem = decodeRescue(bytes, out.saved);
  // NoSignature is let through only for Compare, which can still show the file. Restore refuses
  // it, so a sector without 55h AAh is never written back.
  const bool usable = out.problem == RescueProblem::None ||
                      (out.problem == RescueProblem::NoSignature && !forRestore);
  if (!usable) {
    con.say("The rescue file " + path + " is " + describeProblem(out.problem) + ".");
    con.say(forRestore ? "It is refused: nothing was written." : "It cannot be compared.");
    return Outcome::RescueUnusable;
  }
  con.say("Rescue file: " + path + ", saved " + savedText(out.saved) + ".");
  if (out.problem != RescueProblem::None) {
    con.say("Note: the rescue file " + describeProblem(out.problem) + "; it cannot be restored.");
  }

  DiskIdentity now;
  if (!disk.identity(now)) {
    con.say("The first hard disk (80h) is not present.");
    return Outcome::NoDisk;
  }
  if (!(now == out.saved.identity)) {
    con.say("The rescue file belongs to another disk:");
    con.say("  saved from " + describeIdentity(out.saved.identity));
    con.say("  this is    " + describeIdentity(now));
    if (forRestore) con.say("It is refused: nothing was written.");
    return Outcome::OtherDisk;
  }
  if (!disk.read(0, out.mbr)) {
    con.say("The master boot record cannot be read from the disk.");
    return Outcome::ReadFailed;
  }
  // The boot record is read at the LBA stored in the file, not from the disk's present partition
  // table, which may be what changed.
  if (out.saved.hasBootRecord && !disk.read(out.saved.bootLba, out.bootRecord)) {
    con.say("The boot record (sector " + std::to_string(out.saved.bootLba) +
            ") cannot be read from the disk.");
    return Outcome::ReadFailed;
  }
  // The volume serial number tells two disks of the same size apart, as long as the boot
  // record on the disk still has its parameter block.
  if (out.saved.hasBootRecord && out.saved.serial != 0) {
    // When the disk's boot record has lost its parameter block, volumeSerial gives nothing and the
    // check is passed over, so such a boot record can still be restored.
    const auto serial = volumeSerial(out.bootRecord);
    if (serial && *serial != out.saved.serial) {
      con.say("The rescue file belongs to another disk: its volume serial number is " +
              serialText(out.saved.serial) + ", the disk's is " + serialText(*serial) + ".");
      if (forRestore) con.say("It is refused: nothing was written.");
      return Outcome::OtherDisk;
    }
  }
  return std::nullopt;
}

// Tells how one sector differs from its saved copy; true when it does.
bool tellSector(Console& con, const std::string& name, const Sector& saved, const Sector& now,
                bool masterBootRecord) {
  // Bytes are counted over all ranges, even though only the first kShownRanges are listed; 10
  // ranges give 8 lines and "... and 2 more ranges.".
  const std::vector<ByteRange> ranges = differingRanges(saved, now);
  if (ranges.empty()) {
    con.say(name + ": unchanged.");
    return false;
  }
  std::size_t bytes = 0;
  for (const ByteRange& r : ranges) bytes += r.last - r.first + 1;
  con.say(name + ": " + std::to_string(bytes) + (bytes == 1 ? " byte differs" : " bytes differ") +
          ", at:");
  for (std::size_t i = 0; i < ranges.size() && i < kShownRanges; ++i) {
    con.say("  " + describeRange(ranges[i], masterBootRecord));
  }
  if (ranges.size() > kShownRanges) {
    con.say("  ... and " + std::to_string(ranges.size() - kShownRanges) + " more ranges.");
  }
  if (hasBootSignature(saved) && !hasBootSignature(now)) {
    con.say("  The boot signature 55h AAh is missing on the disk.");
  }
  return true;
}

// Each entry's 16 raw bytes are compared, so an entry is listed when any of its bytes differs,
// including bytes that describeEntry does not show. Its saved and present lines may then read
// alike.
void tellPartitionTable(Console& con, const Sector& saved, const Sector& now) {
  if (sameTable(saved, now)) {
    con.say("Partition table: unchanged.");
    return;
  }
  con.say("Partition table: CHANGED.");
  const auto was = partitionTable(saved);
  const auto is = partitionTable(now);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto entry = saved.begin() + static_cast<std::ptrdiff_t>(kPartitionTable + 16 * i);
    if (std::equal(entry, entry + 16, now.begin() + (entry - saved.begin()))) continue;
    con.say("  saved  " + describeEntry(static_cast<int>(i) + 1, was[i]));
    con.say("  now    " + describeEntry(static_cast<int>(i) + 1, is[i]));
  }
}

// The differences between the saved and the present boot areas; true when any.
bool tellDifferences(Console& con, const Loaded& l) {
  // The partition table lies inside the master boot record, so a table change already makes differ
  // true; tellPartitionTable only adds the entry-by-entry view.
  bool differ = tellSector(con, "Master boot record", l.saved.mbr, l.mbr, true);
  tellPartitionTable(con, l.saved.mbr, l.mbr);
  if (l.saved.hasBootRecord) {
    differ |= tellSector(con, "Boot record (sector " + std::to_string(l.saved.bootLba) + ")",
                         l.saved.bootRecord, l.bootRecord, false);
  } else {
    con.say("Boot record: none was saved (the disk had no active partition).");
  }
  return differ;
}

}  // namespace

// Everything is read and checked before the target file is touched. No disk, an unreadable sector,
// a missing signature or a suspect partition table all end without writing.
Outcome backupBootAreas(SectorDisk& disk, platform::Dos& dos, const std::string& target,
                        std::uint16_t date, std::uint16_t time, Console& con) {
  RescueRecord r;
  if (!disk.identity(r.identity)) {
    con.say("The first hard disk (80h) is not present: there is nothing to save.");
    return Outcome::NoDisk;
  }
  if (!disk.read(0, r.mbr)) {
    con.say("The master boot record cannot be read from the disk.");
    return Outcome::ReadFailed;
  }
  if (!hasBootSignature(r.mbr)) {
    con.say("The master boot record has no boot signature 55h AAh: it looks damaged and");
    con.say("is not saved. Keep the rescue file you have; Compare and Restore use it.");
    return Outcome::DamagedBootArea;
  }
  const ActivePartition active = findActivePartition(r.mbr, r.identity.totalSectors);
  switch (active.state) {
    case ActivePartition::State::Several:
      con.say("The partition table marks more than one partition active: it looks damaged");
      con.say("and is not saved.");
      return Outcome::BadPartitionTable;
    case ActivePartition::State::Outside:
      con.say("The active partition starts outside the disk (sector " + std::to_string(active.lba) +
              "): the partition table looks damaged and is not");
      con.say("saved.");
      return Outcome::BadPartitionTable;
    case ActivePartition::State::None:
      con.say("The disk has no active partition: only the master boot record is saved.");
      break;
    case ActivePartition::State::Found:
      r.hasBootRecord = true;
      r.bootLba = active.lba;
      if (!disk.read(r.bootLba, r.bootRecord)) {
        con.say("The boot record (sector " + std::to_string(r.bootLba) +
                ") cannot be read from the disk.");
        return Outcome::ReadFailed;
      }
      if (!hasBootSignature(r.bootRecord)) {
        con.say("The boot record of the active partition has no boot signature 55h AAh: it");
        con.say("looks damaged and is not saved.");
        return Outcome::DamagedBootArea;
      }
      // A boot record without the extended parameter block stores serial 0, which later makes load
      // skip the serial check.
      r.serial = volumeSerial(r.bootRecord).value_or(0);
      break;
  }
  r.date = date;
  r.time = time;

  std::string old;
  const std::uint16_t readError = readWholeFile(dos, target, old);
  // Any read error, not only a missing file, leads straight to writing without a question.
  if (readError == 0) {
    RescueRecord before;
    const RescueProblem p = decodeRescue(old, before);
    // Date, time and serial are left out of the match, so a second Backup of an unchanged disk
    // reports AlreadySaved instead of rewriting the file. A file that fails decoding never
    // matches, and the question names its problem.
    if (p == RescueProblem::None && before.identity == r.identity && before.mbr == r.mbr &&
        before.hasBootRecord == r.hasBootRecord && before.bootLba == r.bootLba &&
        (!r.hasBootRecord || before.bootRecord == r.bootRecord)) {
      con.say("The rescue file " + target + " already holds these boot areas (saved " +
              savedText(before) + ").");
      return Outcome::AlreadySaved;
    }
    const std::string what =
        p == RescueProblem::None ? "saved " + savedText(before) : describeProblem(p);
    con.say("The rescue file " + target + " exists (" + what + ") and differs from the disk.");
    if (!con.ask("Replace it with the boot areas the disk has now")) {
      con.say("The rescue file was kept as it was.");
      return Outcome::Kept;
    }
  }
  if (std::uint16_t e = writeFileSafely(dos, target, encodeRescue(r))) {
    con.say("The rescue file could not be written to " + target + " (DOS error " +
            std::to_string(e) + ").");
    return Outcome::FileWriteFailed;
  }
  if (r.hasBootRecord) {
    con.say("Saved the master boot record and the boot record of partition " +
            std::to_string(active.number) + " (sector " + std::to_string(r.bootLba) + ")");
  } else {
    con.say("Saved the master boot record");
  }
  con.say("to " + target + ".");
  return Outcome::Saved;
}

Outcome compareBootAreas(SectorDisk& disk, platform::Dos& dos, const std::string& rescuePath,
                         Console& con) {
  Loaded l;
  if (auto refused = load(disk, dos, rescuePath, false, con, l)) return *refused;
  if (!tellDifferences(con, l)) {
    con.say("The boot areas match the rescue file.");
    return Outcome::Match;
  }
  con.say("The boot areas differ from the rescue file. Unless a new partitioning or a new");
  con.say("operating system explains it, a boot virus may be at work: use Restore.");
  return Outcome::Differ;
}

Outcome restoreBootAreas(SectorDisk& disk, platform::Dos& dos, const std::string& rescuePath,
                         Console& con) {
  Loaded l;
  // forRestore is true here, so load refuses a NoSignature file and nothing below runs.
  if (auto refused = load(disk, dos, rescuePath, true, con, l)) return *refused;

  // data and old point into l, which outlives both the writes and their undoing.
  struct Write {
    std::uint32_t lba;
    const Sector* data;
    const Sector* old;
    const char* name;
  };
  std::vector<Write> writes;
  // The boot record goes first: the master boot record, which leads to it, changes last.
  if (l.saved.hasBootRecord && l.saved.bootRecord != l.bootRecord) {
    writes.push_back({l.saved.bootLba, &l.saved.bootRecord, &l.bootRecord, "boot record"});
  }
  if (l.saved.mbr != l.mbr) writes.push_back({0, &l.saved.mbr, &l.mbr, "master boot record"});
  if (writes.empty()) {
    con.say("The boot areas already match the rescue file: nothing was written.");
    return Outcome::NothingToWrite;
  }
  tellDifferences(con, l);
  if (!con.ask("Write the saved boot areas back to hard disk 80h")) {
    con.say("Nothing was written.");
    return Outcome::Declined;
  }

  // A write counts only when the disk accepts it and a read-back returns the same 512 bytes.
  auto writeChecked = [&](std::uint32_t lba, const Sector& data) {
    Sector back{};
    return disk.write(lba, data) && disk.read(lba, back) && back == data;
  };
  std::size_t done = 0;
  // The loop stops at the first failure, leaving done at the failed write. For example, with both
  // sectors planned and the master boot record failing, done is 1.
  for (; done < writes.size(); ++done) {
    if (!writeChecked(writes[done].lba, *writes[done].data)) break;
  }
  if (done == writes.size()) {
    con.say(writes.size() == 2 ? "The master boot record and the boot record were written back"
                               : std::string("The ") + writes[0].name + " was written back");
    con.say("and checked. Start the computer again so that it uses them.");
    return Outcome::Restored;
  }
  con.say(std::string("Writing the ") + writes[done].name + " failed.");
  // Whatever was written before the failure goes back, latest first; the failed sector too,
  // as a failed write may have changed part of it.
  bool undone = true;
  // i runs from done down to 0, e.g. 1 then 0. A sector that already reads as its old bytes is
  // left alone, and undone turns false if any rewrite of old bytes fails its check.
  for (std::size_t i = done + 1; i-- > 0;) {
    Sector now{};
    if (disk.read(writes[i].lba, now) && now == *writes[i].old) continue;
    undone &= writeChecked(writes[i].lba, *writes[i].old);
  }
  if (undone) {
    con.say("The disk was put back as it was: nothing has changed.");
    return Outcome::WriteFailedUndone;
  }
  con.say("The disk could not be put back as it was. Do not start the computer from the");
  con.say("hard disk; start it from a diskette and try Restore again.");
  return Outcome::WriteFailedChanged;
}

}  // namespace qz::tools::morvelan
