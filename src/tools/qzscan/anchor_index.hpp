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
    const std::size_t first = (stride_ - static_cast<std::size_t>(origin) % stride_) % stride_;
    if (words_.size() * sizeof(std::uint64_t) <= kCachedFilterBytes) {
      runNear(data, count, first, onCandidate);
    } else {
      runFar(data, count, first, onCandidate);
    }
  }

 private:
  // A filter this small stays in the nearest cache: its words are simply loaded.
  static constexpr std::size_t kCachedFilterBytes = 32 * 1024;

  template <class OnCandidate>
  void runNear(const std::uint8_t* data, std::size_t count, std::size_t i,
               OnCandidate& onCandidate) const {
    for (; i < count; i += stride_) probe(data, i, hash(load(data + i)), onCandidate);
  }

  // The filter words of the probes a few steps ahead are asked for early: with a filter
  // larger than the cache the loads then overlap instead of stalling one after the other.
  template <class OnCandidate>
  void runFar(const std::uint8_t* data, std::size_t count, std::size_t i,
              OnCandidate& onCandidate) const {
    const std::size_t ahead = kPrefetchProbes * stride_;
    for (; i < count; i += stride_) {
      if (i + ahead < count) {
        __builtin_prefetch(words_.data() + (hash(load(data + i + ahead)) >> wordShift_));
      }
      probe(data, i, hash(load(data + i)), onCandidate);
    }
  }

  template <class OnCandidate>
  void probe(const std::uint8_t* data, std::size_t i, std::uint64_t h,
             OnCandidate& onCandidate) const {
    const std::uint64_t bits = bitsOf(h);
    if ((words_[h >> wordShift_] & bits) != bits) [[likely]]
      return;
    const std::uint32_t key = load(data + i);
    const std::size_t b = bucketOf(key);
    for (std::uint32_t k = buckets_[b]; k < buckets_[b + 1]; ++k) {
      if (entries_[k].key == key) onCandidate(entries_[k].anchor, entries_[k].slot, i);
    }
  }

  static std::uint32_t load(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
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
