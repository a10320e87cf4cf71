#pragma once
// The two measurements of the file comparer, fed piece by piece so that files of any size
// pass through small buffers: a byte-by-byte comparison of two files, and a search of one
// file for every place where a sample (such as a saved virus body) occurs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::tools::qzx {

struct ByteDifference {
  std::uint32_t offset = 0;
  std::uint8_t first = 0;   // the byte in the first file
  std::uint8_t second = 0;  // the byte in the second file
  bool operator==(const ByteDifference&) const = default;
};

// Compares two byte streams over their common length.
class ByteComparer {
 public:
  // keep: how many differences are remembered (all are counted).
  explicit ByteComparer(std::size_t keep) : keep_(keep) {}
  // The next stretch of both streams; only the common part of a and b is compared.
  void feed(std::string_view a, std::string_view b);
  std::uint64_t compared() const { return compared_; }
  std::uint64_t differingBytes() const { return differing_; }
  const std::vector<ByteDifference>& firstDifferences() const { return kept_; }

 private:
  std::size_t keep_;
  std::uint64_t compared_ = 0;
  std::uint64_t differing_ = 0;
  std::vector<ByteDifference> kept_;
};

// Finds every offset at which a sample occurs in a stream, overlapping places included.
class SampleFinder {
 public:
  // keep: how many offsets are remembered (all are counted). An empty sample finds nothing.
  SampleFinder(std::string sample, std::size_t keep);
  SampleFinder(const SampleFinder&) = delete;  // the searcher points into the sample
  SampleFinder& operator=(const SampleFinder&) = delete;
  void feed(std::string_view chunk);
  std::uint64_t count() const { return count_; }
  const std::vector<std::uint32_t>& offsets() const { return offsets_; }

 private:
  std::string sample_;
  std::size_t keep_;
  std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher_;
  std::string carry_;           // the last sample-length-less-one bytes seen
  std::uint64_t consumed_ = 0;  // bytes fed so far
  std::uint64_t count_ = 0;
  std::vector<std::uint32_t> offsets_;
};

}  // namespace qz::tools::qzx
