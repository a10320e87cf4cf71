#pragma once
// All signatures of a run, kept compact so that hundreds of thousands fit in a few tens of
// megabytes: names in one text pool, patterns in one byte pool, and every part of a
// pattern (the bytes between open gaps) as a unit with the 4-byte anchor the search looks
// for, chosen among the pattern's exact bytes for rarity.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qzscan/hash_format.hpp"
#include "tools/qzscan/scan_signature.hpp"

namespace qz::tools::qzscan {

// Anchors: 4-byte windows of exact bytes in one fragment of a part. Where the fragment has
// a window at each of the four places a position can take modulo 4, the part is found by
// probing every 4th position of a file (anchor_index.hpp), each window entered as a key;
// otherwise one window is probed at every position.
inline constexpr std::size_t kAnchorBytes = 4;
inline constexpr unsigned kWideStride = 4;
// Windows start at most this far after their fragment's first one (offsets kept in a byte).
inline constexpr std::size_t kMaxWindowOffset = 252;

// One part of a body pattern.
struct PatternUnit {
  std::uint32_t signature = 0;
  std::uint32_t pool = 0;          // where its fragments start in the pattern pool
  std::uint32_t anchorOffset = 0;  // the anchor's start in its fragment (windows count from it)
  std::uint32_t maxBefore = 0;     // most bytes the part reaches before the anchor's start
  std::uint32_t maxAfter = 0;      // ... and from the anchor's start on
  std::uint32_t gapMin = 0;        // bytes at least between the previous part's end and this
  std::uint16_t fragments = 0;
  std::uint16_t anchorFragment = 0;
  std::uint16_t part = 0;   // its place among its signature's parts
  std::uint8_t stride = 1;  // kWideStride: one window per place modulo 4; 1: windows[0] only
  std::array<std::uint8_t, kWideStride> windows{};  // window starts from the anchor's start
};

// A fragment read back from the pool.
struct FragmentView {
  std::uint32_t gapMin = 0;
  std::uint32_t gapMax = 0;
  std::uint32_t length = 0;
  const std::uint8_t* values = nullptr;
  const std::uint8_t* masks = nullptr;  // none: every byte exact (or a set's)
  std::uint32_t setCount = 0;
  const std::uint8_t* setSlots = nullptr;  // setCount pairs of 32-bit (slot, set index)
};

struct HashEntry {
  std::array<std::uint8_t, 32> digest{};
  std::uint64_t size = 0;
  bool anySize = false;
  HashKind kind = HashKind::Md5;
  std::uint32_t signature = 0;
};

class SignatureTable {
 public:
  // The signature is valid (its parser checked the pattern's limits).
  void add(const Signature& sig);
  void add(const HashSignature& sig);
  // Sorts what is searched and frees what loading left over: call before scanning.
  void shrink();

  std::size_t size() const { return entries_.size(); }
  std::string_view name(std::size_t signature) const;
  Position position(std::size_t signature) const {
    const Entry& e = entries_[signature];
    return Position{e.where, e.offset, e.shift};
  }
  std::uint16_t parts(std::size_t signature) const { return entries_[signature].parts; }
  const std::vector<RecipeStep>& recipe(std::size_t signature) const;

  const std::vector<PatternUnit>& units() const { return units_; }
  // The fragments of a unit, in order.
  void fragments(const PatternUnit& unit, std::vector<FragmentView>& out) const;
  const ByteSet& set(std::uint32_t index) const { return sets_[index]; }

  // Hash signatures: the kinds (bit 1 << kind) a file of this size needs computed, and the
  // signatures a digest matches.
  unsigned hashKindsFor(std::uint64_t fileSize) const;
  void hashMatches(HashKind kind, const std::array<std::uint8_t, 32>& digest,
                   std::uint64_t fileSize, std::vector<std::uint32_t>& out) const;
  std::size_t hashCount() const { return hashes_.size(); }

 private:
  struct Entry {
    std::int64_t offset = 0;
    std::uint32_t shift = 0;
    std::uint32_t nameAt = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t parts = 0;
    Where where = Where::Anywhere;
  };
  void addEntry(std::string_view name, const Position& position, std::uint16_t parts);
  void addUnit(const Signature& sig, std::size_t first, std::size_t last, std::uint16_t part);

  std::vector<Entry> entries_;
  std::string names_;
  std::vector<std::uint8_t> pool_;
  std::vector<PatternUnit> units_;
  std::vector<ByteSet> sets_;
  std::vector<std::pair<std::uint32_t, std::vector<RecipeStep>>> recipes_;
  std::vector<HashEntry> hashes_;                     // sorted by (kind, digest) by shrink()
  std::vector<std::uint64_t> hashSizes_[kHashKinds];  // sorted
  bool anySizeHash_[kHashKinds] = {false, false, false};
};

}  // namespace qz::tools::qzscan
