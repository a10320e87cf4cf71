/*
 * Examines two typed names through DOS, compares the two files piece by piece, and turns the
 * outcome into text lines. examineFile resolves a name to a FileFacts state and size. compareFiles
 * goes on only when both states are readable. When the smaller file is at most half the larger, it
 * reads the smaller one whole into a SampleFinder. It then reads both files in 32 KB rounds,
 * feeding a ByteComparer and, if present, the finder with the larger file's pieces.
 * comparisonLines reads only the finished Comparison, so the screen and the report get the same
 * text, differing only in how many sample offsets are listed.
 */
#include "tools/qzx/file_compare.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/dos_types.hpp"
#include "tools/common/report_text.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/common/tool_screen.hpp"

namespace qz::tools::qzx {

namespace {

namespace err = platform::dos_error;
// Size of each read in the comparison loop; each file advances by at most this many bytes per
// round, whatever its size.
constexpr std::uint32_t kChunk = 32 * 1024;

// Strips blanks and tabs at both ends, so "  A.COM\t" gives "A.COM". An input of only blanks gives
// an empty string, which examineFile leaves as NoName.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Only these two states let compareFiles go on; an empty file is still compared, with a common
// length of 0.
bool readable(FileState s) {
  return s == FileState::Ok || s == FileState::Empty;
}

// Eight upper-case hex digits and an h, so 4096 gives "00001000h".
std::string hexOffset(std::uint32_t offset) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08Xh", offset);
  return buf;
}

std::string byteText(std::uint8_t b) {
  char buf[16];
  // Printable ASCII also shows the character, so 41h gives "41h 'A'" while 0Dh stays "0Dh".
  if (b >= 0x20 && b < 0x7F) {
    std::snprintf(buf, sizeof buf, "%02Xh '%c'", b, b);
  } else {
    std::snprintf(buf, sizeof buf, "%02Xh", b);
  }
  return buf;
}

// Pads a table column but never cuts a longer text, which then pushes the next column to the
// right.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string offsetText(std::uint32_t offset) {
  return hexOffset(offset) + " (" + groupedNumber(offset) + ")";
}

std::string stateText(const FileFacts& f) {
  switch (f.state) {
    case FileState::Ok:
      return f.path + ", " + groupedNumber(f.size) + (f.size == 1 ? " byte" : " bytes");
    case FileState::Empty:
      return f.path + ", empty (0 bytes)";
    case FileState::NoName:
      return "no name was given";
    case FileState::BadName:
      return f.path + ": not a valid file name (one file, no wildcards)";
    case FileState::NotFound:
      return f.path + ": not found";
    case FileState::IsDirectory:
      return f.path + ": a directory, not a file";
    case FileState::Unreadable:
      return f.path + ": cannot be read (DOS error " + std::to_string(f.error) + ")";
  }
  // Reached only for a state value outside the listed enumerators.
  return f.path;
}

// Reads the next piece of a file of which done bytes out of size were read; false on a DOS
// error. A file that turns out shorter than its size gives an empty piece.
bool readChunk(platform::Dos& dos, std::uint16_t handle, std::uint64_t done, std::uint32_t size,
               std::string& buffer, std::uint16_t& error) {
  // Asks for at most kChunk bytes and never past the size examineFile recorded, so a file that
  // grew meanwhile is read only up to its old size.
  const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, size - done));
  buffer.resize(want);
  std::uint32_t got = 0;
  error = dos.read(handle, buffer.data(), want, got);
  // On an error the buffer is emptied, so no partial data reaches the comparer.
  buffer.resize(error ? 0 : got);
  return error == 0;
}

}  // namespace

FileFacts examineFile(platform::Dos& dos, std::string_view input) {
  FileFacts f;
  f.input = trimmed(input);
  f.path = f.input;
  // An empty name returns with the default state NoName.
  if (f.input.empty()) return f;
  // Wildcards are refused before resolving, because one file is needed.
  if (f.input.find_first_of("*?") != std::string::npos) {
    f.state = FileState::BadName;
    return f;
  }
  const platform::DosResolvedPath r = dos.resolve(f.input);
  // An unknown drive counts as not found and keeps its DOS code; any other resolve error means the
  // name itself is unusable.
  if (r.error == err::kInvalidDrive) {
    f.state = FileState::NotFound;
    f.error = r.error;
    return f;
  }
  if (r.error) {
    f.state = FileState::BadName;
    return f;
  }
  f.path = r.path;
  if (f.path.size() == 3) {  // "X:\", the root of a drive
    f.state = FileState::IsDirectory;
    return f;
  }
  std::uint8_t attr = 0;
  if (std::uint16_t e = dos.getAttr(f.path, attr)) {
    const bool missing = e == err::kFileNotFound || e == err::kPathNotFound;
    f.state = missing ? FileState::NotFound : FileState::Unreadable;
    f.error = e;
    return f;
  }
  if (attr & platform::dos_attr::kDirectory) {
    f.state = FileState::IsDirectory;
    return f;
  }
  // The file is opened and closed here only to prove it opens and to learn its size; compareFiles
  // opens it again.
  std::uint16_t handle = 0;
  if (std::uint16_t e =
          dos.open(f.path, platform::dos_mode::kRead | platform::dos_mode::kDenyNone, handle)) {
    f.state = FileState::Unreadable;
    f.error = e;
    return f;
  }
  std::uint16_t e = dos.fileSize(handle, f.size);
  dos.close(handle);
  if (e) {
    f.state = FileState::Unreadable;
    f.error = e;
    return f;
  }
  // Size 0 is Empty rather than Ok, and both go on to the comparison.
  f.state = f.size ? FileState::Ok : FileState::Empty;
  return f;
}

Comparison compareFiles(platform::Dos& dos, std::string_view first, std::string_view second) {
  Comparison c;
  c.first = examineFile(dos, first);
  c.second = examineFile(dos, second);
  // If either name is unusable, this returns with compared false and readError 0; comparisonLines
  // recognises that case from the states.
  if (!readable(c.first.state) || !readable(c.second.state)) return c;
  // Equal resolved paths are noted but still compared, which reads the same file twice.
  c.sameFile = c.first.path == c.second.path;

  // The smaller file is a sample of the larger one when it is at most half its size.
  const std::uint32_t smaller = std::min(c.first.size, c.second.size);
  const std::uint32_t larger = std::max(c.first.size, c.second.size);
  std::optional<SampleFinder> finder;
  // The product is widened to 64 bits so it cannot wrap. With ratio 2, sizes 1,000 and 2,000 start
  // a search, while 1,000 and 1,999 do not. Equal non-zero sizes never qualify, so the side chosen
  // below is always the strictly smaller file.
  if (smaller > 0 && static_cast<std::uint64_t>(smaller) * kSampleRatio <= larger) {
    SampleSearch s;
    s.sampleIsSecond = c.second.size <= c.first.size;
    s.sampleSize = smaller;
    s.tooLarge = smaller > kLargestSample;
    // A sample over kLargestSample is only marked tooLarge and is not read; the byte comparison
    // still runs.
    if (!s.tooLarge) {
      std::string sample;
      if (std::uint16_t e =
              readWholeFile(dos, s.sampleIsSecond ? c.second.path : c.first.path, sample)) {
        c.readError = e;
        return c;
      }
      // The sample is read apart from the examination, so a size mismatch means the file changed
      // in between. That case is reported as a read fault rather than searched.
      if (sample.size() != smaller) {  // changed meanwhile
        c.readError = err::kReadFault;
        return c;
      }
      // SampleFinder cannot be copied, since its searcher points into the sample, so it is built
      // in place and takes over the sample string.
      finder.emplace(std::move(sample), kKeptOffsets);
    }
    c.search = s;
  }

  constexpr std::uint8_t kMode = platform::dos_mode::kRead | platform::dos_mode::kDenyNone;
  std::uint16_t ha = 0, hb = 0;
  if (std::uint16_t e = dos.open(c.first.path, kMode, ha)) {
    c.readError = e;
    return c;
  }
  // If the second open fails, the first handle is closed before returning.
  if (std::uint16_t e = dos.open(c.second.path, kMode, hb)) {
    dos.close(ha);
    c.readError = e;
    return c;
  }
  ByteComparer comparer(kKeptDifferences);
  std::string a, b;
  std::uint64_t readA = 0, readB = 0;
  std::uint16_t e = 0;
  // Each round reads the next piece of every file that still has bytes left; a finished file
  // contributes an empty piece. The comparer compares only the common part, so bytes past the
  // shorter file's end still reach the finder but are never compared.
  while (!e && (readA < c.first.size || readB < c.second.size)) {
    a.clear();
    b.clear();
    // A successful read that yields no bytes means the file ended before its recorded size.
    // Turning that into kReadFault keeps the loop from spinning without progress.
    if (readA < c.first.size && readChunk(dos, ha, readA, c.first.size, a, e) && a.empty()) {
      e = err::kReadFault;
    }
    // This read is skipped once the first read set e, so the earlier error code is kept.
    if (!e && readB < c.second.size && readChunk(dos, hb, readB, c.second.size, b, e) &&
        b.empty()) {
      e = err::kReadFault;
    }
    if (e) break;
    readA += a.size();
    readB += b.size();
    comparer.feed(a, b);
    // The finder sees the larger file's pieces in order: the first file's when the sample is the
    // second, otherwise the second's.
    if (finder) finder->feed(c.search->sampleIsSecond ? a : b);
  }
  // Both handles are closed on the success path and the error path alike.
  dos.close(ha);
  dos.close(hb);
  if (e) {
    c.readError = e;
    return c;
  }
  // Results are copied only when both files were read to their recorded sizes without error.
  c.compared = true;
  c.comparedBytes = comparer.compared();
  c.differingBytes = comparer.differingBytes();
  c.differences = comparer.firstDifferences();
  if (finder) {
    c.search->count = finder->count();
    c.search->offsets = finder->offsets();
  }
  return c;
}

std::vector<std::string> comparisonLines(const Comparison& c, bool forReport) {
  std::vector<std::string> out;
  out.push_back("First file:  " + stateText(c.first));
  out.push_back("Second file: " + stateText(c.second));
  // This is the same test as in compareFiles, so readError and sameFile are never read for
  // unusable names.
  if (!readable(c.first.state) || !readable(c.second.state)) {
    out.push_back("Nothing was compared.");
    return out;
  }
  if (c.readError) {
    out.push_back("Reading the files failed (DOS error " + std::to_string(c.readError) +
                  "); nothing was compared.");
    return out;
  }
  if (c.sameFile) out.push_back("Both names lead to the same file.");
  // identical also needs equal sizes, so a file that is a prefix of the other "differs" even
  // though no compared byte does.
  if (c.identical()) {
    out.push_back("Result: the files are identical.");
    return out;
  }
  out.push_back("Result: the files differ.");

  if (c.first.size == c.second.size) {
    out.push_back("Size: both files have " + groupedNumber(c.first.size) + " bytes.");
  } else {
    const bool firstLarger = c.first.size > c.second.size;
    const std::uint32_t delta =
        firstLarger ? c.first.size - c.second.size : c.second.size - c.first.size;
    out.push_back("Size: the first file is " + groupedNumber(delta) +
                  (delta == 1 ? " byte " : " bytes ") + (firstLarger ? "larger" : "smaller") +
                  " than the second.");
  }
  if (c.comparedBytes > 0) {
    if (c.differingBytes == 0) {
      out.push_back("The first " + groupedNumber(c.comparedBytes) +
                    " bytes (the length of the shorter file) are the same in both.");
    } else {
      // "first " is added when the sizes differ, because only the common length was compared: e.g.
      // "3 of the first 500 bytes differ".
      out.push_back(groupedNumber(c.differingBytes) + " of the " +
                    (c.first.size == c.second.size ? std::string() : std::string("first ")) +
                    groupedNumber(c.comparedBytes) + " bytes differ. First differences:");
      out.push_back("  " + padded("Offset", 24) + padded("First file", 14) + "Second file");
      for (const ByteDifference& d : c.differences) {
        out.push_back("  " + padded(offsetText(d.offset), 24) + padded(byteText(d.first), 14) +
                      byteText(d.second));
      }
      // differences keeps at most kKeptDifferences entries; the rest are only counted.
      if (c.differingBytes > c.differences.size()) {
        out.push_back("  ... and " + groupedNumber(c.differingBytes - c.differences.size()) +
                      " more.");
      }
    }
  }

  if (c.search) {
    const SampleSearch& s = *c.search;
    const std::string sample = s.sampleIsSecond ? "second" : "first";
    const std::string other = s.sampleIsSecond ? "first" : "second";
    const std::string what = "Sample search: the " + sample + " file (" +
                             groupedNumber(s.sampleSize) +
                             (s.sampleSize == 1 ? " byte)" : " bytes)");
    if (s.tooLarge) {
      out.push_back(what + " is too large to be searched for.");
    } else if (s.count == 0) {
      out.push_back(what + " does not occur in the " + other + ".");
    } else {
      out.push_back(what + " occurs " +
                    (s.count == 1 ? std::string("once") : groupedNumber(s.count) + " times") +
                    " in the " + other + ", at:");
      // The screen list is cut to kShownOffsets; the report lists every kept offset, at most
      // kKeptOffsets.
      const std::size_t limit =
          forReport ? s.offsets.size() : std::min(s.offsets.size(), kShownOffsets);
      std::string line = "  ";
      for (std::size_t i = 0; i < limit; ++i) {
        line += padded(offsetText(s.offsets[i]), 24);
        // Three offsets per line with trailing blanks trimmed: with limit 5, offsets 0 to 2 form
        // one line and 3 to 4 the next.
        if (i % 3 == 2 || i + 1 == limit) {
          while (!line.empty() && line.back() == ' ') line.pop_back();
          out.push_back(line);
          line = "  ";
        }
      }
      // Counts occurrences found but not listed; on the screen, when kept offsets were cut, the
      // line points to the report.
      if (s.count > limit) {
        out.push_back("  ... and " + groupedNumber(s.count - limit) + " more" +
                      (forReport || limit == s.offsets.size() ? "." : " (listed in the report)."));
      }
    }
  }
  return out;
}

}  // namespace qz::tools::qzx
