#include "tools/qzscan/anchor_index.hpp"

namespace qz::tools::qzscan {

AnchorIndex::AnchorIndex(std::vector<Key> keys, unsigned stride, unsigned bitsPerKey)
    : stride_(stride) {
  if (keys.empty()) return;
  // bitsPerKey filter bits per key (at least 4 KiB, at most 16 MiB): with three bits per key
  // and 64 bits per key a position passes by chance about once in 20,000, with 16 bits
  // about once in 200.
  const std::size_t wantedWords = keys.size() * bitsPerKey / 64;
  unsigned wordBits = 9;
  while (wordBits < 21 && (std::size_t{1} << wordBits) < wantedWords) ++wordBits;
  words_.assign(std::size_t{1} << wordBits, 0);
  wordShift_ = 64 - wordBits;
  // The hash's top bits choose the word, its bits 20 to 37 the filter bits; a second hash
  // the bucket of the exact table, about two keys per bucket.
  unsigned bucketBits = 4;
  while (bucketBits < 22 && (std::size_t{2} << bucketBits) < keys.size()) ++bucketBits;
  bucketShift_ = 64 - bucketBits;
  buckets_.assign((std::size_t{1} << bucketBits) + 1, 0);
  for (const Key& k : keys) {
    const std::uint64_t h = hash(k.key);
    words_[h >> wordShift_] |= bitsOf(h);
    ++buckets_[bucketOf(k.key) + 1];
  }
  for (std::size_t b = 1; b < buckets_.size(); ++b) buckets_[b] += buckets_[b - 1];
  entries_.resize(keys.size());
  std::vector<std::uint32_t> fill(buckets_.begin(), buckets_.end() - 1);
  for (const Key& k : keys) entries_[fill[bucketOf(k.key)]++] = k;
}

}  // namespace qz::tools::qzscan
