#pragma once
// Comparing two files through the DOS services: what each name leads to, the byte-by-byte
// comparison, and the sample search when one file is much smaller than the other; and the
// lines that tell the outcome on the screen and in the report.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "tools/qzx/byte_compare.hpp"

namespace qz::tools::qzx {

// Differences remembered for the screen and the report (all are counted).
inline constexpr std::size_t kKeptDifferences = 16;
// Sample offsets remembered for the report; the screen shows fewer.
inline constexpr std::size_t kKeptOffsets = 2000;
inline constexpr std::size_t kShownOffsets = 24;
// A file at most half as large as the other one is taken as a sample of it.
inline constexpr std::uint32_t kSampleRatio = 2;
// Samples larger than this are not searched for (a virus body is far smaller).
inline constexpr std::uint32_t kLargestSample = 1u << 20;

enum class FileState {
  Ok,           // a file with content
  Empty,        // a file of 0 bytes
  NoName,       // nothing was typed
  BadName,      // not a valid path, or a wildcard pattern
  NotFound,     // no such file (or path, or drive)
  IsDirectory,  // the name leads to a directory
  Unreadable,   // there, but it cannot be opened (drive not ready, access denied)
};

struct FileFacts {
  std::string input;  // as typed
  std::string path;   // full upper-case form, or the input when it has none
  FileState state = FileState::NoName;
  std::uint32_t size = 0;
  std::uint16_t error = 0;  // DOS error code behind NotFound and Unreadable
};

// What a typed name leads to. Opens the file only to learn that it can be read.
FileFacts examineFile(platform::Dos& dos, std::string_view input);

struct SampleSearch {
  bool sampleIsSecond = true;  // the second file was searched for in the first
  std::uint32_t sampleSize = 0;
  bool tooLarge = false;  // the sample was over kLargestSample and was not searched for
  std::uint64_t count = 0;
  std::vector<std::uint32_t> offsets;  // the first kKeptOffsets of them
};

struct Comparison {
  FileFacts first, second;
  bool compared = false;  // both files could be read to their end
  bool sameFile = false;  // both names lead to the same file
  std::uint16_t readError = 0;
  std::uint64_t comparedBytes = 0;  // the common length
  std::uint64_t differingBytes = 0;
  std::vector<ByteDifference> differences;  // the first kKeptDifferences
  std::optional<SampleSearch> search;

  bool identical() const { return compared && first.size == second.size && differingBytes == 0; }
};

Comparison compareFiles(platform::Dos& dos, std::string_view first, std::string_view second);

// The outcome as lines of text (CP437). forReport: every kept sample offset is
// listed; otherwise at most kShownOffsets of them.
std::vector<std::string> comparisonLines(const Comparison& c, bool forReport);

}  // namespace qz::tools::qzx
