#pragma once
// Finding every signature's anchor in one pass: at each position of the data the four
// bytes there are hashed into a bitmap that marks the first four bytes of every anchor.
// Almost every position is settled by that one probe, whatever the number of signatures;
// the few that pass are looked up exactly. The loads do not depend on each other, so the
// pass runs at memory speed rather than at the pace of a chain of table lookups.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qz::tools::qzscan {

class AnchorFilter {
 public:
  static constexpr std::size_t kPrefix = 4;  // every anchor is at least this long

  AnchorFilter() = default;
  explicit AnchorFilter(const std::vector<std::string>& anchors);

  // For every position i in [0, count) where the kPrefix bytes at data[i] are the start of
  // an anchor, calls onCandidate(anchorIndex, i). data must hold count + kPrefix - 1 bytes.
  template <class OnCandidate>
  void run(const std::uint8_t* data, std::size_t count, OnCandidate&& onCandidate) const {
    const std::uint64_t* bits = bits_.data();
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t key;
      std::memcpy(&key, data + i, sizeof key);
      const std::uint32_t h = hash(key);
      if ((bits[h >> 6] >> (h & 63)) & 1) [[unlikely]] {
        for (std::size_t k = lowerBound(key); k < byPrefix_.size() && byPrefix_[k].first == key;
             ++k) {
          onCandidate(byPrefix_[k].second, i);
        }
      }
    }
  }

 private:
  static constexpr unsigned kBits = 18;  // a bitmap of 32 KiB
  static std::uint32_t hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kBits); }
  std::size_t lowerBound(std::uint32_t key) const;

  std::vector<std::uint64_t> bits_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> byPrefix_;  // sorted (prefix, anchor)
};

}  // namespace qz::tools::qzscan
