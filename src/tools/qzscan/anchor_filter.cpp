/*
 * Builds the AnchorFilter that run() probes. Each anchor of at least four bytes sets one bit in a
 * bitmap of 2^18 bits (4096 words) and adds a (prefix, anchor index) pair. Sorting the pairs lets
 * lowerBound find every anchor that shares a prefix.
 */
#include "tools/qzscan/anchor_filter.hpp"

#include <algorithm>

namespace qz::tools::qzscan {

AnchorFilter::AnchorFilter(const std::vector<std::string>& anchors)
    : bits_((std::size_t{1} << kBits) / 64, 0) {
  for (std::size_t a = 0; a < anchors.size(); ++a) {
    if (anchors[a].size() < kPrefix) continue;  // the signature parser never lets one through
    std::uint32_t key;
    // Read in native byte order, as run() reads the data, so equal bytes give equal keys.
    std::memcpy(&key, anchors[a].data(), sizeof key);
    const std::uint32_t h = hash(key);
    bits_[h >> 6] |= std::uint64_t{1} << (h & 63);
    byPrefix_.emplace_back(key, static_cast<std::uint32_t>(a));
  }
  std::sort(byPrefix_.begin(), byPrefix_.end());
}

std::size_t AnchorFilter::lowerBound(std::uint32_t key) const {
  const auto it =
      std::lower_bound(byPrefix_.begin(), byPrefix_.end(), std::make_pair(key, std::uint32_t{0}));
  return static_cast<std::size_t>(it - byPrefix_.begin());
}

}  // namespace qz::tools::qzscan
