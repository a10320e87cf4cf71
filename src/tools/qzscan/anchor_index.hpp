#pragma once
// Finding every anchor in one pass over the data. At each position the 4 bytes there are
// hashed once; the hash picks one 64-bit word of a filter sized to the number of anchors
// (about 64 bits per anchor) and three bits in it, set for every anchor. Almost every
// position fails that one test; the few that pass are looked up exactly in a hash table of
// the anchors. The loads of one position do not depend on those of the last, so the pass
// runs near memory speed, whatever the number of signatures.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qz::tools::qzscan {

class AnchorIndex {
 public:
  static constexpr std::size_t kKeyBytes = 4;

  AnchorIndex() = default;
  // keys[i]: the 4 bytes of anchor i as a little-endian number.
  explicit AnchorIndex(const std::vector<std::uint32_t>& keys);

  // For every position i in [0, count) where the 4 bytes at data[i] are an anchor, calls
  // onCandidate(anchorIndex, i). data must hold count + kKeyBytes - 1 bytes.
  template <class OnCandidate>
  void run(const std::uint8_t* data, std::size_t count, OnCandidate&& onCandidate) const {
    if (entries_.empty()) return;
    const std::uint64_t* words = words_.data();
    const unsigned shift = wordShift_;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t key;
      std::memcpy(&key, data + i, sizeof key);
      const std::uint64_t h = hash(key);
      const std::uint64_t bits = bitsOf(h);
      if ((words[h >> shift] & bits) == bits) [[unlikely]] {
        const std::size_t b = bucketOf(key);
        for (std::uint32_t k = buckets_[b]; k < buckets_[b + 1]; ++k) {
          if (entries_[k].key == key) onCandidate(entries_[k].anchor, i);
        }
      }
    }
  }

  std::size_t memoryBytes() const;

 private:
  struct Entry {
    std::uint32_t key;
    std::uint32_t anchor;
  };
  static std::uint64_t hash(std::uint32_t key) { return key * 0x9E3779B97F4A7C15ull; }
  std::size_t bucketOf(std::uint32_t key) const {
    return static_cast<std::size_t>((key * 0xC2B2AE3D27D4EB4Full) >> bucketShift_);
  }
  static std::uint64_t bitsOf(std::uint64_t h) {
    return (std::uint64_t{1} << ((h >> 20) & 63)) | (std::uint64_t{1} << ((h >> 26) & 63)) |
           (std::uint64_t{1} << ((h >> 32) & 63));
  }

  std::vector<std::uint64_t> words_;
  unsigned wordShift_ = 64;
  std::vector<std::uint32_t> buckets_;  // start of every bucket in entries_, and the end
  unsigned bucketShift_ = 64;
  std::vector<Entry> entries_;  // by bucket
};

}  // namespace qz::tools::qzscan
