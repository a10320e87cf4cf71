/*
 * Carries out one QZB run: it parses the options, skips a DAILY or WEEKLY validation that is not
 * due, writes the report heading and walks the tree. Each listing goes to workOn, which dispatches
 * by mode to validate, secure, repair or remove a directory's signatures. A Run holds the state
 * shared along the walk: options, integrity settings, the tally of named counters and the alarm
 * flag that found raises. Afterwards the tally and the alarm choose the exit status, Validate
 * appends a history line, and the report is finished.
 */
#include <algorithm>
#include <unordered_set>

#include "platform/dos_types.hpp"
#include "tools/common/console_io.hpp"
#include "tools/common/dos_tree.hpp"
#include "tools/common/integrity_data.hpp"
#include "tools/common/integrity_ini.hpp"
#include "tools/common/program_repair.hpp"
#include "tools/common/report_place.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/common/tool_run.hpp"
#include "tools/qzb/qzb.hpp"

namespace qz::tools::qzb {

namespace {

constexpr const char* kReportName = "QZB.RPT";
constexpr const char* kHistoryName = "QZB.HIS";

using platform::DosFindEntry;

// The counters each mode's tally starts with; Remove needs only directories and removed files.
Tally tallyFor(Mode mode) {
  switch (mode) {
    case Mode::Validate:
      return Tally{"directories", "programs", "unchanged", "changed",
                   "new",         "missing",  "unreadable"};
    case Mode::Secure:
      return Tally{"directories", "programs secured", "signature files written", "unreadable"};
    case Mode::Restore:
      return Tally{"directories",    "programs", "unchanged", "restored",
                   "not restorable", "missing",  "unreadable"};
    case Mode::Delete:
      return Tally{"directories", "programs", "unchanged", "deleted",
                   "restorable",  "missing",  "unreadable"};
    case Mode::Remove:
      return Tally{"directories", "signature files removed"};
  }
  return Tally{};
}

// What one run works with, and what it has found so far.
struct Run : ToolRun {
  QzbOptions options;
  IntegrityOptions ini;
  Tally tally;
  bool alarm = false;  // something that needs the user's attention

  // Lines written through found set the alarm, which alone makes the exit status found; lines
  // written through note do not.
  void found(const std::string& line) {
    alarm = true;
    note(line);
  }
};

// Executables are compared on the first kMzHeaderBytes of their recovery data. Other programs are
// compared on the shorter common prefix, so a file that only grew or shrank at its end still
// matches.
bool sameLeadingBytes(const ProgramRecord& a, const ProgramRecord& b) {
  if (a.mz != b.mz) return false;
  if (a.mz) return a.recovery.substr(0, kMzHeaderBytes) == b.recovery.substr(0, kMzHeaderBytes);
  const std::size_t n = std::min(a.recovery.size(), b.recovery.size());
  return a.recovery.compare(0, n, b.recovery, 0, n) == 0;
}

// Size and header parts come first, and "content changed" only when neither differs. Stored 1000
// bytes and now 1200 with another header gives "changed: size grown by 200 bytes, header changed".
std::string describeChange(const ProgramRecord& stored, const ProgramRecord& now) {
  std::vector<std::string> parts;
  if (now.size > stored.size) {
    parts.push_back("size grown by " + std::to_string(now.size - stored.size) + " bytes");
  } else if (now.size < stored.size) {
    parts.push_back("size shrunk by " + std::to_string(stored.size - now.size) + " bytes");
  }
  if (!sameLeadingBytes(stored, now)) parts.push_back("header changed");
  if (parts.empty()) parts.push_back("content changed");
  // Date and time never stand alone, since parts is no longer empty here.
  if (now.date != stored.date || now.time != stored.time) {
    parts.push_back("date and time changed");
  }
  std::string text = "changed: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  return text;
}

// The programs of a directory that the run looks at.
std::vector<DosFindEntry> programsOf(Run& run, const DirListing& listing) {
  std::vector<DosFindEntry> programs;
  // Names are compared in upper case, so the signatures file itself is left out whatever its case;
  // skipped names are counted but not checked.
  const std::string signatureName = upperAscii(run.ini.signatureName);
  for (const DosFindEntry& f : listing.files) {
    if (!isProgramName(f.name)) continue;
    if (upperAscii(f.name) == signatureName) continue;
    if (isSkipped(run.ini, f.name)) {
      run.tally.add("skipped");
      continue;
    }
    programs.push_back(f);
  }
  return programs;
}

// Loads the directory's signatures file and says what is wrong with it, if anything.
bool loadTrusted(Run& run, const DirListing& listing, const std::vector<DosFindEntry>& programs,
                 std::vector<ProgramRecord>& records) {
  const std::string path = listing.dir + run.ini.signatureName;
  switch (loadSignatures(run.dos(), path, records)) {
    case SignatureLoad::Ok:
      return true;
    case SignatureLoad::Missing:
      // A missing file in a directory without programs is silent. With programs it is only noted,
      // not raised as an alarm, and in Validate every program counts as new.
      if (!programs.empty()) {
        run.tally.add("unsecured directories");
        if (run.options.mode == Mode::Validate) {
          run.tally.add("new", static_cast<long>(programs.size()));
          run.note(listing.dir + "  not secured: " + std::to_string(programs.size()) +
                   " new programs");
        } else {
          run.note(listing.dir + "  not secured: no data to restore from");
        }
      }
      return false;
    case SignatureLoad::Unreadable:
      run.tally.add("damaged signature files");
      run.found(path + "  signatures file cannot be read");
      return false;
    case SignatureLoad::Damaged:
      run.tally.add("damaged signature files");
      run.found(path + "  signatures file damaged or edited: not trusted");
      return false;
  }
  return false;
}

void reportMissing(Run& run, const DirListing& listing, const std::vector<DosFindEntry>& programs,
                   const std::vector<ProgramRecord>& records, const char* text) {
  std::unordered_set<std::string> present;
  present.reserve(programs.size());
  for (const DosFindEntry& f : programs) present.insert(upperAscii(f.name));
  for (const ProgramRecord& r : records) {
    if (present.count(upperAscii(r.name)) || isSkipped(run.ini, r.name)) continue;
    // A program skipped since it was secured is not missing; one present under a
    // non-program name (renamed extension) still is.
    run.tally.add("missing");
    run.found(listing.dir + r.name + "  " + text);
  }
}

void validateDirectory(Run& run, const DirListing& listing,
                       const std::vector<DosFindEntry>& programs) {
  std::vector<ProgramRecord> records;
  // Nothing is compared against a signatures file that is absent or not trusted.
  if (!loadTrusted(run, listing, programs, records)) return;
  const RecordIndex index(records);
  for (const DosFindEntry& f : programs) {
    const std::string path = listing.dir + f.name;
    const ProgramRecord* stored = index.find(f.name);
    // A program without a record is only noted, and new is not an alarming count, so new programs
    // alone leave the exit status clean.
    if (!stored) {
      run.tally.add("new");
      run.note(namedPath(run.dos(), path) + "  new");
      continue;
    }
    ProgramRecord now;
    const std::uint16_t e = recordFromFile(run.dos(), path, f, now);
    run.fileDone(f.size());
    if (e) {
      run.tally.add("unreadable");
      run.found(namedPath(run.dos(), path) + "  cannot be read (" + dosErrorText(e) + "), skipped");
      continue;
    }
    // Size and digest must both match; a changed date or time is noted, but the program still
    // counts as unchanged.
    if (now.size == stored->size && now.digest == stored->digest) {
      run.tally.add("unchanged");
      if (now.date != stored->date || now.time != stored->time) {
        run.note(namedPath(run.dos(), path) + "  unchanged (only date and time changed)");
      }
      continue;
    }
    run.tally.add("changed");
    run.found(namedPath(run.dos(), path) + "  " + describeChange(*stored, now));
  }
  reportMissing(run, listing, programs, records, "missing");
}

void secureDirectory(Run& run, const DirListing& listing,
                     const std::vector<DosFindEntry>& programs) {
  const std::string sigPath = listing.dir + run.ini.signatureName;
  std::vector<ProgramRecord> records;
  // Unreadable programs are left out of the file written below, so a later Validate reports them
  // as new.
  for (const DosFindEntry& f : programs) {
    ProgramRecord r;
    const std::uint16_t e = recordFromFile(run.dos(), listing.dir + f.name, f, r);
    run.fileDone(f.size());
    if (e) {
      run.tally.add("unreadable");
      run.found(namedPath(run.dos(), listing.dir + f.name) + "  cannot be read (" +
                dosErrorText(e) + "), not secured");
      continue;
    }
    records.push_back(std::move(r));
  }
  if (records.empty()) {
    // Old signatures of a directory that holds no programs any more would only show them
    // as missing; Secure replaces old signatures, so they go.
    std::uint8_t attr = 0;
    if (run.dos().getAttr(sigPath, attr) == 0) {
      // Read-only is cleared first, as DOS refuses to erase a read-only file.
      if (attr & platform::dos_attr::kReadOnly) {
        run.dos().setAttr(sigPath,
                          static_cast<std::uint8_t>(attr & ~platform::dos_attr::kReadOnly));
      }
      if (std::uint16_t e = run.dos().erase(sigPath)) {
        run.tally.add("write failures");
        run.found(sigPath + "  old signatures file not removed (" + dosErrorText(e) + ")");
      } else {
        run.note(sigPath + "  removed: no programs left");
      }
    }
    // Also reached when no signatures file exists; the I/O result left by the failed attribute
    // lookup is read and ignored.
    run.pc.runtime.ioResult();
    return;
  }
  // The whole file is written from the records read now, replacing earlier signatures rather than
  // merging with them.
  if (std::uint16_t e = writeFileSafely(run.dos(), sigPath, encodeSignatures(records))) {
    run.tally.add("write failures");
    run.found(sigPath + "  not written (" + dosErrorText(e) + ")");
    return;
  }
  run.tally.add("programs secured", static_cast<long>(records.size()));
  run.tally.add("signature files written");
  run.note(listing.dir + "  " + std::to_string(records.size()) + " programs secured");
}

// Restore and Delete: the changed programs, repaired or deleted.
void repairDirectory(Run& run, const DirListing& listing,
                     const std::vector<DosFindEntry>& programs) {
  std::vector<ProgramRecord> records;
  if (!loadTrusted(run, listing, programs, records)) return;
  const bool restoring = run.options.mode == Mode::Restore;
  const RecordIndex index(records);
  for (const DosFindEntry& f : programs) {
    const ProgramRecord* stored = index.find(f.name);
    if (!stored) continue;  // new programs have nothing to compare with
    run.tally.add("programs");
    const std::string path = listing.dir + f.name;
    // Findings name the host file too; taken now, before the file may be deleted.
    const std::string shown = namedPath(run.dos(), path);
    Sha256Digest digest{};
    std::uint64_t size = 0;
    // The digest is taken first, and the whole content is read only for a program whose size or
    // digest differs.
    const std::uint16_t readError = digestOfFile(run.dos(), path, digest, size);
    run.fileDone(f.size());
    if (std::uint16_t e = readError) {
      run.tally.add("unreadable");
      run.found(shown + "  cannot be read (" + dosErrorText(e) + "), skipped");
      continue;
    }
    if (size == stored->size && digest == stored->digest) {
      run.tally.add("unchanged");
      continue;
    }
    std::string content;
    if (std::uint16_t e = readWholeFile(run.dos(), path, content)) {
      run.tally.add("unreadable");
      run.found(shown + "  cannot be read (" + dosErrorText(e) + "), skipped");
      continue;
    }
    // A repair kind of None marks a program that cannot be rebuilt from its stored record.
    const RepairResult repair = repairProgram(*stored, content);
    const bool restorable = repair.kind != RepairKind::None;
    if (restoring) {
      if (!restorable) {
        run.tally.add("not restorable");
        run.found(shown + "  " + describeRepair(repair));
        continue;
      }
      // The restored file gets its stored date and time back and keeps its present attributes.
      const FileStamp stamp{stored->date, stored->time, f.attr()};
      if (std::uint16_t e = writeFileSafely(run.dos(), path, repair.content, stamp)) {
        run.tally.add("not restorable");
        run.found(shown + "  not restored: " + dosErrorText(e) + " while writing, file unchanged");
        continue;
      }
      run.tally.add("restored");
      // A successful restore also goes through found, so it raises the alarm, and restored is an
      // alarming count too.
      run.found(shown + "  restored: " + describeRepair(repair));
      continue;
    }
    // Delete keeps programs that Restore could repair and erases only the rest.
    if (restorable) {
      run.tally.add("restorable");
      run.found(shown + "  changed but restorable: kept (use Restore)");
      continue;
    }
    // Read-only is cleared so the erase can work, and a failed erase puts the original attributes
    // back.
    if (f.attr() & platform::dos_attr::kReadOnly) {
      run.dos().setAttr(path, static_cast<std::uint8_t>(f.attr() & ~platform::dos_attr::kReadOnly));
    }
    if (std::uint16_t e = run.dos().erase(path)) {
      run.dos().setAttr(path, f.attr());
      run.tally.add("delete failures");
      run.found(shown + "  not restorable, not deleted (" + dosErrorText(e) + ")");
      continue;
    }
    run.tally.add("deleted");
    run.found(shown + "  deleted (" + describeRepair(repair) + ")");
  }
  // In Restore the missing text adds that the record of a vanished program cannot bring it back.
  reportMissing(run, listing, programs, records,
                restoring ? "missing: cannot be restored" : "missing");
}

void removeDirectory(Run& run, const DirListing& listing) {
  const std::string sigPath = listing.dir + run.ini.signatureName;
  std::uint8_t attr = 0;
  // Without a signatures file there is nothing to remove, and the I/O result of the failed lookup
  // is read and ignored.
  if (run.dos().getAttr(sigPath, attr) != 0) {
    run.pc.runtime.ioResult();
    return;
  }
  if (attr & platform::dos_attr::kReadOnly) {
    run.dos().setAttr(sigPath, static_cast<std::uint8_t>(attr & ~platform::dos_attr::kReadOnly));
  }
  if (std::uint16_t e = run.dos().erase(sigPath)) {
    run.dos().setAttr(sigPath, attr);
    run.tally.add("remove failures");
    run.found(sigPath + "  not removed (" + dosErrorText(e) + ")");
    return;
  }
  run.tally.add("signature files removed");
  run.note(sigPath + "  removed");
}

void workOn(Run& run, const DirListing& listing) {
  // Once a stop is requested the flag stays set and every later directory is passed over; the
  // request is polled once per directory.
  if (run.stopped || (run.stopped = stopRequested(run.pc))) return;
  run.tally.add("directories");
  run.enterDirectory(listing.dir);
  // A directory that cannot be listed is counted and reported, and nothing in it is checked.
  if (listing.error) {
    run.tally.add("unreadable");
    run.found(listing.dir + "  cannot be listed (" + dosErrorText(listing.error) + ")");
    return;
  }
  if (run.options.mode == Mode::Remove) {
    removeDirectory(run, listing);
    return;
  }
  const std::vector<DosFindEntry> programs = programsOf(run, listing);
  if (run.options.mode == Mode::Validate) {
    // Validate counts every program listed, whereas the repair modes count only programs that have
    // a record.
    run.tally.add("programs", static_cast<long>(programs.size()));
    validateDirectory(run, listing, programs);
  } else if (run.options.mode == Mode::Secure) {
    secureDirectory(run, listing, programs);
  } else {
    repairDirectory(run, listing, programs);
  }
  run.pc.runtime.ioResult();
}

bool alarmingCounts(const Run& run) {
  // Counts that make the exit status found when non-zero; new, unchanged, skipped and unsecured
  // directories are not among them.
  for (const char* name :
       {"changed", "missing", "unreadable", "damaged signature files", "not restorable", "restored",
        "deleted", "restorable", "write failures", "delete failures", "remove failures"}) {
    if (run.tally.get(name) > 0) return true;
  }
  return false;
}

}  // namespace

int runQzb(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
           bool terminal) {
  // A command line that does not parse prints the usage and returns the usage status before
  // anything is read or written.
  const std::optional<QzbOptions> options = parseQzbOptions(commandTail);
  if (!options) {
    printLine(pc, kUsage);
    return kExitUsage;
  }
  platform::Dos& dos = pc.dos;
  const RunPlace place = runPlace(pc, options->path, programPath, "QZB.EXE");
  const std::string& reportDir = place.reportDir;
  ToolScreen screen(pc, terminal);

  if (options->frequency != Frequency::Always) {
    std::string history;
    // The read's error is ignored; if the text holds no dated line, validationDue reports a
    // validation as due.
    readWholeFile(dos, reportDir + kHistoryName, history);
    pc.runtime.ioResult();
    // A run that is not due shows one line and returns clean before the Run and its report are set
    // up.
    if (!validationDue(options->frequency, history, today(pc))) {
      screen.begin("QZB integrity checker", modeName(options->mode), options->path, false);
      screen.line(std::string("Programs already validated ") +
                  (options->frequency == Frequency::Daily ? "today" : "this week") + "; see " +
                  reportDir + kHistoryName);
      screen.end();
      return kExitClean;
    }
  }

  // The ToolRun base comes first in the aggregate, followed by options, integrity settings and the
  // mode's tally in Run's member order.
  Run run{{pc, ReportWriter(reportDir + kReportName), screen, {}},
          *options,
          readIntegrityOptions(dos, programPath),
          tallyFor(options->mode)};
  const std::optional<std::string> start = existingDirectory(dos, options->path);
  const std::string shownPath = start ? *start : options->path;
  std::string heading = reportHeading(pc, "QZB integrity checker report", place.programName,
                                      modeName(options->mode), shownPath);
  heading += "Signatures file: " + run.ini.signatureName;
  if (!run.ini.skip.empty()) {
    heading += "  Skipped:";
    for (const std::string& s : run.ini.skip) heading += " " + s;
  }
  run.report.line(heading);
  run.screen.begin("QZB integrity checker", modeName(options->mode), shownPath, true);
  run.noteRejectedSignatureName(run.ini);

  int status = kExitClean;
  // A missing start directory is reported through found and returns the no-work status, which
  // equals the error status.
  if (!start) {
    run.found("Path not found: " + options->path);
    status = kExitNoWork;
  } else {
    walkTree(
        dos, *start,
        [&](const std::string&, const std::string& name) {
          if (run.stopped) return true;
          if (!isSkipped(run.ini, name)) return false;
          run.tally.add("skipped");
          return true;
        },
        [&](const DirListing& listing) { workOn(run, listing); });
    // Found is set by any alarming count or found line, and a stop then overrides it with the
    // no-work status.
    if (alarmingCounts(run) || run.alarm) status = kExitFound;
    if (run.noteStopped()) status = kExitNoWork;
  }

  // The history line is appended only for Validate on an existing path, stopped or not, and gives
  // the date, time, path and tally text.
  if (start && options->mode == Mode::Validate) {
    const std::string line =
        dateText(today(pc)) + " " + timeText(pc) + " Validate " + *start + ": " + run.tally.text();
    if (std::uint16_t e = appendLine(dos, reportDir + kHistoryName, line)) {
      run.screen.line("History not written to " + reportDir + kHistoryName + " (" +
                      dosErrorText(e) + ")");
      status = kExitNoWork;
    }
  }
  // A report that cannot be finished also ends with the no-work status, whatever was found.
  if (!run.finishReport(run.tally)) status = kExitNoWork;
  pc.runtime.ioResult();
  return status;
}

}  // namespace qz::tools::qzb
