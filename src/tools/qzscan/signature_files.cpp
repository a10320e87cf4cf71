/*
 * Builds a run's signature table from the built-in signatures, then from every signature file
 * found in the program's directory. Each file is read line by line through forEachLine and parsed
 * by the parser its format selects. Good signatures go straight into one shared table, while bad
 * and skipped lines go through a FileReport into the shared message list. One source entry per
 * file records how many signatures it added, and signatureCountLines turns those entries into
 * wrapped summary lines.
 */
#include "tools/qzscan/signature_files.hpp"

#include <algorithm>

#include "platform/dos_types.hpp"
#include "tools/qzscan/hash_format.hpp"
#include "tools/qzscan/ndb_format.hpp"
#include "tools/qzscan/qzscan.hpp"

namespace qz::tools::qzscan {

namespace {

// Chooses the parser for a file; Hdb and Hsb share one hash parser, which is told which of the two
// it is reading.
enum class Format { Definitions, Ndb, Hdb, Hsb };

// Lists a file's bad lines up to the limit and counts the rest.
struct FileReport {
  std::string path;
  // A reference into the caller's message list, so the report must not outlive that list.
  std::vector<std::string>& messages;
  std::size_t bad = 0;
  std::size_t skipped = 0;

  // Every bad line is counted, but only the first kMaxListedBadLines are listed; with 25 bad
  // lines, 20 are listed here and close() adds one line for the other 5.
  void badLine(std::size_t number, const std::string& why) {
    if (++bad <= kMaxListedBadLines) {
      messages.push_back(path + " line " + std::to_string(number) + ": " + why + " (line ignored)");
    }
  }
  void close() {
    if (bad > kMaxListedBadLines) {
      messages.push_back(path + ": " + std::to_string(bad - kMaxListedBadLines) +
                         " more bad lines ignored");
    }
    if (skipped) {
      messages.push_back(path + ": " + std::to_string(skipped) +
                         " signatures skipped, written for other functionality levels");
    }
  }
};

// Returns how many signatures this file added; signatures added before a read error stay in the
// table and are counted.
std::size_t loadFile(platform::Dos& dos, const std::string& path, Format format,
                     SignatureTable& table, std::vector<std::string>& messages) {
  FileReport report{path, messages};
  std::size_t added = 0;
  // body and hash are declared once and shared by every line's parse; table.add receives them
  // after each successful one.
  Signature body;
  HashSignature hash;
  std::string error;
  const std::uint16_t e = forEachLine(dos, path, [&](std::size_t number, std::string_view line) {
    LineResult result = LineResult::Nothing;
    bool isHash = false;
    switch (format) {
      case Format::Definitions: {
        // Only the part of the line before a Ctrl-Z is parsed, and returning false then makes
        // forEachLine stop.
        const std::size_t eof = line.find('\x1A');
        if (eof != std::string_view::npos) line = line.substr(0, eof);
        if (auto sig = parseSignatureLine(line, error)) {
          body = std::move(*sig);
          result = LineResult::Signature;
        } else {
          result = error.empty() ? LineResult::Nothing : LineResult::Error;
        }
        // Definitions lines are added or reported here and return early, so the switch below
        // serves only the NDB and hash formats.
        if (result == LineResult::Signature) table.add(body), ++added;
        if (result == LineResult::Error) report.badLine(number, error);
        return eof == std::string_view::npos;  // nothing after a Ctrl-Z is read
      }
      case Format::Ndb:
        result = parseNdbLine(line, body, error);
        break;
      case Format::Hdb:
      case Format::Hsb:
        result = parseHashLine(line, format == Format::Hsb, hash, error);
        isHash = true;
        break;
    }
    switch (result) {
      case LineResult::Signature:
        if (isHash) {
          table.add(hash);
        } else {
          table.add(body);
        }
        ++added;
        break;
      case LineResult::Skipped:
        ++report.skipped;
        break;
      case LineResult::Error:
        report.badLine(number, error);
        break;
      case LineResult::Nothing:
        break;
    }
    return true;
  });
  // A read error is reported once for the file, after whatever lines were read before it.
  if (e) messages.push_back(path + ": cannot be read (DOS error " + std::to_string(e) + ")");
  report.close();
  return added;
}

}  // namespace

std::uint16_t forEachLine(platform::Dos& dos, std::string_view path,
                          const std::function<bool(std::size_t, std::string_view)>& onLine) {
  std::uint16_t handle = 0;
  if (std::uint16_t e = dos.open(path, platform::dos_mode::kRead, handle)) return e;
  // Reads 64 KiB at a time: a line split across two blocks is joined in carry, and a last line
  // with no newline is passed on after the final read.
  std::vector<char> block(64 * 1024);
  std::string carry;  // a line begun in the block before
  std::size_t number = 0;
  std::uint16_t e = 0;
  bool going = true;
  while (going) {
    std::uint32_t got = 0;
    e = dos.read(handle, block.data(), static_cast<std::uint32_t>(block.size()), got);
    // got == 0 marks the end of the file; an error leaves the loop with e set, and e is returned.
    if (e || got == 0) break;
    std::string_view text(block.data(), got);
    while (going) {
      const std::size_t nl = text.find('\n');
      if (nl == std::string_view::npos) {
        carry.append(text);
        break;
      }
      std::string_view line = text.substr(0, nl);
      // line becomes a view of carry, which stays valid because carry is cleared only after onLine
      // returns.
      if (!carry.empty()) {
        carry.append(line);
        line = carry;
      }
      // Handles both CR LF and LF endings: "A\r\nB" gives "A" here, then "B" from the leftover
      // carry at the end.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      going = onLine(++number, line);
      carry.clear();
      text.remove_prefix(nl + 1);
    }
  }
  // The last line is passed on only when onLine never asked to stop and no read failed; its return
  // value no longer matters.
  if (going && !e && !carry.empty()) {
    std::string_view line = carry;
    if (line.back() == '\r') line.remove_suffix(1);
    onLine(++number, line);
  }
  dos.close(handle);
  return e;
}

LoadedSignatures loadSignatureFiles(platform::Dos& dos, std::string_view programDir) {
  LoadedSignatures out;
  // Built-ins are added first, so the "built in" count is the table's size at this point.
  for (const Signature& s : builtinSignatures()) out.table.add(s);
  out.sources.push_back({"built in", out.table.size()});
  if (programDir.empty()) return out;
  // File names are appended to dir as they stand, so programDir is expected to end with its path
  // separator.
  const std::string dir(programDir);

  struct Found {
    std::string name;
    Format format;
  };
  std::vector<Found> files;
  // The search asks for read-only and hidden files besides plain ones; directories are not
  // requested.
  const std::uint8_t plainFiles = platform::dos_attr::kReadOnly | platform::dos_attr::kHidden;
  platform::DosFindState state;
  platform::DosFindEntry entry;
  // The definitions file comes first in the list, then each NDB, HDB and HSB match, in the order
  // the directory search returns them.
  if (dos.findFirst(dir + kDefinitionsName, plainFiles, state, entry) == 0) {
    files.push_back({entry.name, Format::Definitions});
  }
  const std::pair<const char*, Format> kinds[] = {
      {"*.NDB", Format::Ndb}, {"*.HDB", Format::Hdb}, {"*.HSB", Format::Hsb}};
  for (const auto& [pattern, format] : kinds) {
    for (std::uint16_t e = dos.findFirst(dir + pattern, plainFiles, state, entry); e == 0;
         e = dos.findNext(state, entry)) {
      files.push_back({entry.name, format});
    }
  }
  // Each file found gets a source entry, even one that could not be read or that added nothing.
  for (const Found& f : files) {
    const std::size_t added = loadFile(dos, dir + f.name, f.format, out.table, out.messages);
    out.sources.push_back({f.name, added});
  }
  return out;
}

std::vector<std::string> signatureCountLines(const std::vector<SignatureSource>& sources,
                                             std::size_t width) {
  std::size_t total = 0;
  for (const SignatureSource& s : sources) total += s.count;
  // The first line opens the list; every item except the last ends with "," and the last ends with
  // ")".
  std::vector<std::string> lines{"Signatures: " + std::to_string(total) + " ("};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const SignatureSource& s = sources[i];
    std::string item = std::to_string(s.count) + (s.file == "built in" ? " " : " from ") + s.file +
                       (i + 1 < sources.size() ? "," : ")");
    std::string& line = lines.back();
    // fresh is true only for the first item, which always joins the opening line however wide it
    // is. A later item starts a new line, indented two spaces, when one space plus the item would
    // pass width. With 3 built in and 20000 from BENCH.NDB, "Signatures: 20003 (3 built in, 20000
    // from BENCH.NDB)" is 52 characters and fits on one line.
    const bool fresh = line.back() == '(';
    if (!fresh && line.size() + 1 + item.size() > width) {
      lines.push_back("  " + item);
    } else {
      line += (fresh ? "" : " ") + item;
    }
  }
  return lines;
}

}  // namespace qz::tools::qzscan
