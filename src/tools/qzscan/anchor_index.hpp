#pragma once
// Finding every anchor in one pass over the data. At each position probed the 4 bytes there
// are hashed once; the hash picks one 64-bit word of a filter sized to the number of anchors
// and three bits in it, set for every anchor. Almost every position fails that one test;
// the few that pass are looked up exactly in a hash table of the anchors.
//
// With a stride S > 1 only every S-th position of the file is probed, and every anchor is
// entered S times, with 4-byte keys that start at S different places modulo S in it:
// whatever the anchor's place in a file, one of them lies on a probed position. A large
// signature set then costs a fraction of the filter loads (which miss the cache once the
// filter outgrows it).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qz::tools::qzscan {

class AnchorIndex {
 public:
  static constexpr std::size_t kKeyBytes = 4;
  static constexpr std::size_t kPrefetchProbes = 16;

  struct Key {
    std::uint32_t key;          // 4 bytes as a little-endian number
    std::uint32_t anchor : 29;  // the caller's number for the anchor
    std::uint32_t slot : 3;     // the caller's number for the key within its anchor
  };
  static constexpr std::uint32_t kMaxAnchors = 1u << 29;

  AnchorIndex() = default;
  // bitsPerKey: filter bits for every key (a power of 2 of at least 8). The keys are taken
  // over and freed once placed.
  AnchorIndex(std::vector<Key> keys, unsigned stride, unsigned bitsPerKey);

  bool empty() const { return entries_.empty(); }
  unsigned stride() const { return stride_; }

  // For every probed position i in [0, count) (those where origin + i is a multiple of the
  // stride) whose 4 bytes are a key, calls onCandidate(anchor, slot, i). data must hold
  // count + kKeyBytes - 1 bytes.
  template <class OnCandidate>
  void run(const std::uint8_t* data, std::size_t count, std::int64_t origin,
           OnCandidate&& onCandidate) const {
    if (entries_.empty()) return;
    const std::uint64_t* words = words_.data();
    const unsigned shift = wordShift_;
    const std::size_t step = stride_;
    std::size_t i = (step - static_cast<std::size_t>(origin) % step) % step;
    // The filter words a few probes ahead are asked for early: with a filter larger than
    // the cache the loads then overlap instead of stalling one after the other.
    const std::size_t ahead = kPrefetchProbes * step;
    for (; i < count; i += step) {
      if (i + ahead < count) {
        std::uint32_t next;
        std::memcpy(&next, data + i + ahead, sizeof next);
        __builtin_prefetch(words + (hash(next) >> shift));
      }
      std::uint32_t key;
      std::memcpy(&key, data + i, sizeof key);
      const std::uint64_t h = hash(key);
      const std::uint64_t bits = bitsOf(h);
      if ((words[h >> shift] & bits) == bits) [[unlikely]] {
        const std::size_t b = bucketOf(key);
        for (std::uint32_t k = buckets_[b]; k < buckets_[b + 1]; ++k) {
          if (entries_[k].key == key) onCandidate(entries_[k].anchor, entries_[k].slot, i);
        }
      }
    }
  }

 private:
  static std::uint64_t hash(std::uint32_t key) { return key * 0x9E3779B97F4A7C15ull; }
  std::size_t bucketOf(std::uint32_t key) const {
    return static_cast<std::size_t>((key * 0xC2B2AE3D27D4EB4Full) >> bucketShift_);
  }
  static std::uint64_t bitsOf(std::uint64_t h) {
    return (std::uint64_t{1} << ((h >> 20) & 63)) | (std::uint64_t{1} << ((h >> 26) & 63)) |
           (std::uint64_t{1} << ((h >> 32) & 63));
  }

  unsigned stride_ = 1;
  std::vector<std::uint64_t> words_;
  unsigned wordShift_ = 64;
  std::vector<std::uint32_t> buckets_;  // start of every bucket in entries_, and the end
  unsigned bucketShift_ = 64;
  std::vector<Key> entries_;  // by bucket
};

}  // namespace qz::tools::qzscan
