/*
 * Runs one scanner pass. It parses the command tail, loads the signature table and opens the
 * report in the directory runPlace chooses. Then it either walks the directory tree scanning every
 * file or, in Method 3, puts kept copies back. A file with findings goes from scanOne to
 * handleInfected, which hands it to removal by recipe, deletion or repair from integrity data
 * according to the mode. Every step shares one Run object, whose tally counts outcomes under the
 * names tallyFor gives the mode. When the work ends, the tally decides the exit status, and a
 * report that cannot be finished can still turn that status into an error.
 */
#include <algorithm>

#include "platform/dos_types.hpp"
#include "tools/common/console_io.hpp"
#include "tools/common/dos_tree.hpp"
#include "tools/common/integrity_data.hpp"
#include "tools/common/integrity_ini.hpp"
#include "tools/common/program_repair.hpp"
#include "tools/common/report_place.hpp"
#include "tools/common/report_text.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/common/tool_run.hpp"
#include "tools/qzscan/qzscan.hpp"
#include "tools/qzscan/save_store.hpp"
#include "tools/qzscan/scan_engine.hpp"
#include "tools/qzscan/scan_recipe.hpp"
#include "tools/qzscan/signature_files.hpp"

namespace qz::tools::qzscan {

namespace {

constexpr const char* kReportName = "QZSCAN.RPT";
constexpr const char* kVirCodeName = "VIR-CODE";
constexpr int kMaxRemovals = 8;  // recipes applied to one file before giving up

using platform::DosFindEntry;

// These are the counter names of the report's summary for each mode, and the strings passed to
// tally.add and tally.get below are these names. Method3 counts only copies put back or not, since
// it scans nothing.
Tally tallyFor(Mode mode) {
  switch (mode) {
    case Mode::Scan:
      return Tally{"directories", "files", "infected", "unreadable"};
    case Mode::Remove:
      return Tally{"directories", "files", "infected", "disinfected", "not cleaned", "unreadable"};
    case Mode::Delete:
      return Tally{"directories", "files", "infected", "deleted", "not deleted", "unreadable"};
    case Mode::Method1:
      return Tally{"directories", "files", "infected", "repaired", "not repaired", "unreadable"};
    case Mode::Method2:
      return Tally{"directories", "files",        "infected",  "repaired",
                   "copies kept", "not repaired", "unreadable"};
    case Mode::Method3:
      return Tally{"copies put back", "not put back"};
  }
  return Tally{};
}

// Holds the state shared by every step of one run. The engine is a reference to the table built in
// runQzscan before the Run, so it outlives the Run. virCodePath is the path of VIR-CODE in the
// root of the drive.
struct Run : ToolRun {
  ScanOptions options;
  const ScanEngine& engine;
  IntegrityOptions ini;
  SaveStore store;
  Tally tally;
  std::string virCodePath;
};

// Joins the names of all detections, comma separated and in detection order. Two detections of one
// signature give its name twice.
std::string namesOf(const Run& run, const std::vector<Detection>& detections) {
  std::string names;
  for (const Detection& d : detections) {
    if (!names.empty()) names += ", ";
    names += run.engine.name(d.signature);
  }
  return names;
}

// A file that is not read-only needs nothing, so the function returns true at once. Otherwise it
// clears only the read-only bit, keeps the other attributes, and succeeds when setAttr returns 0.
bool clearReadOnly(Run& run, const std::string& path, std::uint8_t attr) {
  if (!(attr & platform::dos_attr::kReadOnly)) return true;
  return run.dos().setAttr(path,
                           static_cast<std::uint8_t>(attr & ~platform::dos_attr::kReadOnly)) == 0;
}

// Remove: the recipes of the signatures found, one after the other, until nothing is left.
void removeByRecipe(Run& run, const std::string& path, const std::string& shown,
                    const DosFindEntry& entry, const std::string& found) {
  std::string content;
  if (std::uint16_t e = readWholeFile(run.dos(), path, content)) {
    run.tally.add("not cleaned");
    run.note(shown + "  infected: " + found + " - not removed: cannot be read (" + dosErrorText(e) +
             ")");
    return;
  }
  std::string failure;
  // Each round rescans the current content and removes only the first detection, so layered
  // infections come off one at a time. The round numbered kMaxRemovals applies no recipe, so at
  // most 8 recipes run, and anything still found at that point fails the file.
  for (int round = 0; round <= kMaxRemovals; ++round) {
    const std::vector<Detection> left = run.engine.scanBytes(content);
    if (left.empty()) break;
    const std::size_t sig = left.front().signature;
    const std::string name(run.engine.name(sig));
    const std::vector<RecipeStep>& recipe = run.engine.table().recipe(sig);
    if (round == kMaxRemovals) {
      failure = "still infected after " + std::to_string(kMaxRemovals) + " removals";
    } else if (recipe.empty()) {
      failure = "no removal recipe for " + name + " (use Delete, or Method 1 after QZB /S)";
    } else if (auto cleaned = applyRecipe(recipe, content, left.front().offset)) {
      content = std::move(*cleaned);
      continue;
    } else {
      failure = "the removal recipe of " + name + " does not fit this file";
    }
    break;
  }
  if (!failure.empty()) {
    run.tally.add("not cleaned");
    run.note(shown + "  infected: " + found + " - not removed: " + failure);
    return;
  }
  // The cleaned file is written with the infected file's own date, time and attributes.
  const FileStamp stamp{entry.date(), entry.time(), entry.attr()};
  if (std::uint16_t e = writeFileSafely(run.dos(), path, content, stamp)) {
    run.tally.add("not cleaned");
    run.note(shown + "  infected: " + found + " - not removed: " + dosErrorText(e) +
             " while writing, file unchanged");
    return;
  }
  run.tally.add("disinfected");
  std::string line = shown + "  infected: " + found + " - removed";
  // Where the integrity checker has data, say whether the result is the secured program.
  std::vector<ProgramRecord> records;
  const std::string dir = platform::Dos::fSplit(path).dir;
  // Only an Ok load is compared, and any other result simply leaves the line without a remark. The
  // file counts as identical only when both the SHA-256 digest and the size match the record.
  if (loadSignatures(run.dos(), dir + run.ini.signatureName, records) == SignatureLoad::Ok) {
    if (const ProgramRecord* r = findRecord(records, entry.name)) {
      line += Sha256::of(content) == r->digest && content.size() == r->size
                  ? " (identical to the secured program)"
                  : " (differs from the secured program)";
    }
  }
  run.note(line);
}

// Methods 1 and 2: the program as the integrity checker secured it.
void repairFromIntegrityData(Run& run, const std::string& path, const std::string& shown,
                             const DosFindEntry& entry, const std::string& found) {
  const std::string head = shown + "  infected: " + found;
  // Every refusal counts as "not repaired" and gives its reason in one report line.
  auto refuse = [&](const std::string& why) {
    run.tally.add("not repaired");
    run.note(head + " - not repaired: " + why);
  };
  const std::string dir = platform::Dos::fSplit(path).dir;
  std::vector<ProgramRecord> records;
  const SignatureLoad load = loadSignatures(run.dos(), dir + run.ini.signatureName, records);
  // A damaged or unreadable signatures file stops the repair. Any other load that is not Ok only
  // means there is no record for this file.
  if (load == SignatureLoad::Damaged || load == SignatureLoad::Unreadable) {
    refuse("the signatures file " + run.ini.signatureName + " is damaged, not trusted");
    return;
  }
  const ProgramRecord* record =
      load == SignatureLoad::Ok ? findRecord(records, entry.name) : nullptr;
  if (!record) {
    refuse("no integrity data (secure the directory with QZB first)");
    return;
  }
  std::string content;
  if (std::uint16_t e = readWholeFile(run.dos(), path, content)) {
    refuse("cannot be read (" + dosErrorText(e) + ")");
    return;
  }
  const RepairResult repair = repairProgram(*record, content);
  if (repair.kind == RepairKind::None) {
    refuse(repair.reason);
    return;
  }
  if (repair.kind == RepairKind::Unchanged) {
    refuse("it was already infected when it was secured");
    return;
  }
  // The repaired bytes are scanned before anything is written, so a secured program that carries a
  // known virus is never written back.
  if (!run.engine.scanBytes(repair.content).empty()) {
    refuse("the secured program is infected too");
    return;
  }
  std::string kept;
  // Method 2 saves the infected content with its current stamp before overwriting the file. When
  // that copy cannot be kept, the file is left untouched.
  if (run.options.mode == Mode::Method2) {
    if (std::uint16_t e =
            run.store.keep(path, content, {entry.date(), entry.time(), entry.attr()}, kept)) {
      refuse("no copy could be kept (" + dosErrorText(e) + ")");
      return;
    }
    run.tally.add("copies kept");
  }
  // The repaired file takes the date and time recorded when it was secured, but keeps its current
  // attributes.
  const FileStamp stamp{record->date, record->time, entry.attr()};
  if (std::uint16_t e = writeFileSafely(run.dos(), path, repair.content, stamp)) {
    refuse(dosErrorText(e) + " while writing, file unchanged");
    return;
  }
  run.tally.add("repaired");
  run.note(head + " - repaired: " + describeRepair(repair) +
           (kept.empty() ? std::string() : ", copy kept as " + kept));
}

void handleInfected(Run& run, const std::string& dosPath, const DosFindEntry& entry,
                    const std::vector<Detection>& detections) {
  // The file counts as infected in every mode. The branches below count their own outcome on top
  // of that, except Scan and Method3, which only report.
  run.tally.add("infected");
  const std::string found = namesOf(run, detections);
  // Findings name the host file too when its DOS name is an alias; the DOS path is what
  // the work uses.
  const std::string shown = namedPath(run.dos(), dosPath);
  auto refuse = [&](const std::string& tail) { run.note(shown + "  infected: " + found + tail); };
  const std::string& path = dosPath;
  switch (run.options.mode) {
    case Mode::Scan:
    case Mode::Method3:
      refuse("");
      return;
    case Mode::Remove:
      removeByRecipe(run, path, shown, entry, found);
      return;
    case Mode::Delete:
      // The read-only bit is cleared first so that erase can work. If either step fails, the
      // original attributes are set back, which restores the read-only bit as well.
      if (!clearReadOnly(run, path, entry.attr()) || run.dos().erase(path) != 0) {
        run.dos().setAttr(path, entry.attr());
        run.tally.add("not deleted");
        refuse(" - could not be deleted");
        return;
      }
      run.tally.add("deleted");
      refuse(" - deleted");
      return;
    case Mode::Method1:
    case Mode::Method2:
      repairFromIntegrityData(run, path, shown, entry, found);
      return;
  }
}

void scanOne(Run& run, const std::string& path, const DosFindEntry& entry) {
  run.tally.add("files");
  std::vector<Detection> detections;
  std::uint64_t bytes = 0;
  const std::uint16_t e = run.engine.scanFile(run.dos(), path, detections, bytes);
  // fileDone is given the byte count before the error is checked, so progress advances for
  // unreadable files too.
  run.fileDone(bytes);
  if (e) {
    run.tally.add("unreadable");
    run.note(namedPath(run.dos(), path) + "  cannot be read (" + dosErrorText(e) + "), skipped");
    return;
  }
  // The path is compared upper-cased with virCodePath. An infected VIR-CODE is handled like any
  // other file, and only a clean one gets the special note.
  const bool virCode = upperAscii(path) == run.virCodePath;
  if (!detections.empty()) {
    handleInfected(run, path, entry, detections);
  } else if (virCode) {
    run.note(namedPath(run.dos(), path) +
             "  code cut out by the shell's self-check: no known virus in it; keep it "
             "for analysis");
  }
}

void scanDirectory(Run& run, const DirListing& listing) {
  run.tally.add("directories");
  run.enterDirectory(listing.dir);
  // A directory that cannot be listed counts as unreadable, and none of its files are scanned.
  if (listing.error) {
    run.tally.add("unreadable");
    run.note(listing.dir + "  cannot be listed (" + dosErrorText(listing.error) + ")");
    return;
  }
  for (const DosFindEntry& f : listing.files) {
    // stopped is tested first, so stopRequested is not asked again after a stop. The assignment
    // keeps the answer for the tree walk and the steps after it.
    if (run.stopped || (run.stopped = stopRequested(run.pc))) return;
    scanOne(run, listing.dir + f.name, f);
  }
  run.pc.runtime.ioResult();
}

// The first hard disk's master boot record, when the machine has one.
void scanBootRecord(Run& run) {
  std::string sector(platform::Bios::kSectorBytes, '\0');
  // Reads one sector from BIOS drive 80h, the first hard disk. If the read fails, as on a machine
  // without a hard disk, the check is skipped silently.
  if (!run.pc.bios.diskRead(0x80, 0, 0, 1, 1, reinterpret_cast<std::uint8_t*>(sector.data()))) {
    return;
  }
  const std::vector<Detection> detections = run.engine.scanBytes(sector);
  if (detections.empty()) return;
  run.tally.add("infected");
  // Boot records are only reported. In any mode but Scan, the line adds that nothing was changed.
  run.note("Master boot record of hard disk 1  infected: " + namesOf(run, detections) +
           (run.options.mode == Mode::Scan ? "" : " - boot areas are not changed by this tool"));
}

// Method 3: the copies of files below the start directory go back in place.
void putBackCopies(Run& run, const std::string& start) {
  std::vector<SavedCopy> copies;
  if (std::uint16_t e = run.store.list(copies)) {
    run.tally.add("not put back");
    run.note(run.store.dir() + "  index cannot be read (" + dosErrorText(e) + ")");
    return;
  }
  std::vector<bool> done(copies.size(), false);
  // Newest first, so a file changed twice ends as it was before the first change.
  for (std::size_t i = copies.size(); i-- > 0;) {
    const SavedCopy& c = copies[i];
    // Only copies whose upper-cased original path begins with start are put back. The others stay
    // in the store and in the index.
    if (upperAscii(c.originalPath).rfind(start, 0) != 0) continue;
    const std::string copyPath = run.store.dir() + c.copyName;
    std::string content;
    std::uint16_t e = readWholeFile(run.dos(), copyPath, content);
    // The copy goes back with the date, time and attributes stored when it was kept. A read error
    // skips the write.
    if (!e) e = writeFileSafely(run.dos(), c.originalPath, content, c.stamp);
    if (e) {
      run.tally.add("not put back");
      run.note(c.originalPath + "  not put back from " + copyPath + " (" + dosErrorText(e) + ")");
      continue;
    }
    run.dos().erase(copyPath);
    done[i] = true;
    run.tally.add("copies put back");
    run.note(c.originalPath + "  put back as it was before Method 2");
  }
  // The index keeps only the copies that were not put back, whether they lie outside start or
  // failed. For an empty list, rewrite removes the index and tries to remove the store directory.
  std::vector<SavedCopy> left;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (!done[i]) left.push_back(copies[i]);
  }
  if (std::uint16_t e = run.store.rewrite(left)) {
    run.note(run.store.dir() + "  index not rewritten (" + dosErrorText(e) + ")");
  }
  if (copies.empty()) run.note("No copies kept by Method 2 were found in " + run.store.dir());
  run.pc.runtime.ioResult();
}

}  // namespace

int runQzscan(platform::Machine& pc, std::string_view commandTail, std::string_view programPath,
              bool terminal) {
  const std::optional<ScanOptions> options = parseScanOptions(commandTail);
  if (!options) {
    printLine(pc, kUsage);
    return kExitUsage;
  }
  platform::Dos& dos = pc.dos;
  // The signatures are loaded before the mode is looked at, so their counts and load messages head
  // the report in every mode, Method 3 included.
  LoadedSignatures loaded = loadSignatureFiles(dos, programDirectory(dos, programPath));
  const ScanEngine engine(std::move(loaded.table));
  const RunPlace place = runPlace(pc, options->path, programPath, "QZSCAN.EXE");
  const std::string& reportDir = place.reportDir;

  Run run{{pc, ReportWriter(reportDir + kReportName), ToolScreen(pc, terminal), {}},
          *options,
          engine,
          readIntegrityOptions(dos, programPath),
          SaveStore(dos, reportDir + "QZSAVE\\"),
          tallyFor(options->mode),
          std::string{place.drive, ':', '\\'} + kVirCodeName};

  // A path that is not an existing directory is still shown as typed, and it ends in the no-work
  // status.
  const std::optional<std::string> start = existingDirectory(dos, options->path);
  const std::string shownPath = start ? *start : options->path;
  std::string counts;
  for (const std::string& line : signatureCountLines(loaded.sources)) {
    counts += (counts.empty() ? "" : "\r\n") + line;
  }
  run.report.line(reportHeading(pc, "QZSCAN scanner report", place.programName,
                                modeName(options->mode), shownPath) +
                  counts);
  run.screen.begin("QZSCAN scanner", modeName(options->mode), shownPath, true);
  for (const std::string& m : loaded.messages) run.note(m);
  run.noteRejectedSignatureName(run.ini);

  int status = kExitClean;
  if (!start) {
    run.note("Path not found: " + options->path);
    status = kExitNoWork;
  } else if (options->mode == Mode::Method3) {
    putBackCopies(run, *start);
    // In Method 3, only copies that failed to go back give the found status.
    if (run.tally.get("not put back") > 0) status = kExitFound;
  } else {
    const std::string saveDir = upperAscii(run.store.dir());
    // When the first callback returns true, that subdirectory is left out of the walk. After a
    // stop every subdirectory is left out, and the copy store is always left out.
    walkTree(
        dos, *start,
        [&](const std::string& parent, const std::string& name) {
          if (run.stopped) return true;
          // The copies Method 2 kept are infected on purpose: they are not scanned again.
          return upperAscii(parent + name + "\\") == saveDir;
        },
        [&](const DirListing& listing) { scanDirectory(run, listing); });
    // VIR-CODE in the root is examined even when the scan starts further down.
    if (start->size() > 3 && !run.stopped) {
      platform::DosFindState state;
      DosFindEntry entry;
      if (dos.findFirst(run.virCodePath,
                        platform::dos_attr::kAnyFile & ~platform::dos_attr::kDirectory &
                            ~platform::dos_attr::kVolume,
                        state, entry) == 0) {
        scanOne(run, run.virCodePath, entry);
      }
      pc.runtime.ioResult();
    }
    if (!run.stopped) scanBootRecord(run);
    // Unreadable files and directories give the found status as well as infections. A stop
    // overrides both with the no-work status.
    if (run.tally.get("infected") > 0 || run.tally.get("unreadable") > 0) status = kExitFound;
    if (run.noteStopped()) status = kExitNoWork;
  }

  // A report that cannot be finished turns any status into the no-work one.
  if (!run.finishReport(run.tally)) status = kExitNoWork;
  pc.runtime.ioResult();
  return status;
}

}  // namespace qz::tools::qzscan
