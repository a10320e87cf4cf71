#include "tools/qzscan/anchor_index.hpp"

namespace qz::tools::qzscan {

AnchorIndex::AnchorIndex(const std::vector<std::uint32_t>& keys) {
  if (keys.empty()) return;
  // About 64 filter bits per anchor (at least 4 KiB, at most 16 MiB): with three bits per
  // anchor a position passes by chance about once in 20,000.
  unsigned wordBits = 9;
  while (wordBits < 21 && (std::size_t{1} << wordBits) < keys.size()) ++wordBits;
  words_.assign(std::size_t{1} << wordBits, 0);
  wordShift_ = 64 - wordBits;
  // The hash's top bits choose the word, its bits 20 to 37 the filter bits; a second hash
  // the bucket of the exact table, about one anchor per bucket.
  unsigned bucketBits = 4;
  while (bucketBits < 20 && (std::size_t{1} << bucketBits) < keys.size()) ++bucketBits;
  bucketShift_ = 64 - bucketBits;
  buckets_.assign((std::size_t{1} << bucketBits) + 1, 0);
  for (std::uint32_t key : keys) {
    const std::uint64_t h = hash(key);
    words_[h >> wordShift_] |= bitsOf(h);
    ++buckets_[bucketOf(key) + 1];
  }
  for (std::size_t b = 1; b < buckets_.size(); ++b) buckets_[b] += buckets_[b - 1];
  entries_.resize(keys.size());
  std::vector<std::uint32_t> fill(buckets_.begin(), buckets_.end() - 1);
  for (std::size_t a = 0; a < keys.size(); ++a) {
    const std::size_t b = bucketOf(keys[a]);
    entries_[fill[b]++] = {keys[a], static_cast<std::uint32_t>(a)};
  }
}

std::size_t AnchorIndex::memoryBytes() const {
  return words_.size() * sizeof(std::uint64_t) + buckets_.size() * sizeof(std::uint32_t) +
         entries_.size() * sizeof(Entry);
}

}  // namespace qz::tools::qzscan
