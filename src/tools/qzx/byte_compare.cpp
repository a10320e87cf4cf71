/*
 * Compares bytes and finds a sample in data that is fed in pieces. ByteComparer counts the
 * positions where two parallel pieces differ and keeps the first keep_ differences with their
 * offsets. SampleFinder counts every occurrence of sample_ across chunks and keeps the first keep_
 * offsets.
 */
#include "tools/qzx/byte_compare.hpp"

#include <algorithm>

namespace qz::tools::qzx {

void ByteComparer::feed(std::string_view a, std::string_view b) {
  // Only the common length is compared and counted; bytes past the shorter piece are dropped.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    ++differing_;
    if (kept_.size() < keep_) {
      kept_.push_back({static_cast<std::uint32_t>(compared_ + i), static_cast<std::uint8_t>(a[i]),
                       static_cast<std::uint8_t>(b[i])});
    }
  }
  compared_ += n;
}

SampleFinder::SampleFinder(std::string sample, std::size_t keep)
    : sample_(std::move(sample)), keep_(keep), searcher_(sample_.cbegin(), sample_.cend()) {}

void SampleFinder::feed(std::string_view chunk) {
  // An empty sample is never searched for; the chunk's bytes still advance the offset.
  if (sample_.empty() || chunk.empty()) {
    consumed_ += chunk.size();
    return;
  }
  // The bytes kept from before let a sample that straddles two pieces be found.
  std::string window = carry_;
  window.append(chunk);
  const std::uint64_t windowStart = consumed_ - carry_.size();
  auto from = window.cbegin();
  for (;;) {
    const auto [hit, end] = searcher_(from, window.cend());
    if (hit == window.cend()) break;
    const std::uint64_t offset = windowStart + static_cast<std::uint64_t>(hit - window.cbegin());
    ++count_;
    if (offsets_.size() < keep_) offsets_.push_back(static_cast<std::uint32_t>(offset));
    // Searching again from hit + 1 counts overlapping matches, so "AA" occurs twice in "AAA".
    from = hit + 1;
  }
  consumed_ += chunk.size();
  // Keeping sample size minus 1 bytes lets a match start in the carry and end in the new chunk. A
  // match lying wholly in the carry, already counted, cannot be found again. With sample "ABC" and
  // carry "AB", a chunk starting with "C" gives a hit at the offset of that "A".
  const std::size_t keepBytes = std::min(window.size(), sample_.size() - 1);
  carry_ = window.substr(window.size() - keepBytes);
}

}  // namespace qz::tools::qzx
