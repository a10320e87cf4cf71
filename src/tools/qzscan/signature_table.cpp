/*
 * Packs parsed signatures into a SignatureTable. add(Signature) cuts a body pattern into parts at
 * each open gap, gives each part a PatternUnit with an anchor chosen by byte rarity, and writes
 * the part's fragments as byte records into pool_, which fragments() reads back. Every signature,
 * body or hash, gets one Entry whose index is its signature number, and units, hash entries and
 * recipes refer to it by that index. shrink() must sort the hash data after the last add and
 * before hashKindsFor or hashMatches search it.
 */
#include "tools/qzscan/signature_table.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace qz::tools::qzscan {

namespace {

// How common a byte is in programs and text: anchors made of common bytes are avoided.
constexpr std::array<std::uint8_t, 256> kCommonness = [] {
  // Bytes not set here score 0, the rarest; lower totals make better anchors.
  std::array<std::uint8_t, 256> c{};
  for (int b = '0'; b <= '9'; ++b) c[static_cast<std::size_t>(b)] = 2;
  for (int b = 'A'; b <= 'Z'; ++b) c[static_cast<std::size_t>(b)] = 2;
  for (int b = 'a'; b <= 'z'; ++b) c[static_cast<std::size_t>(b)] = 2;
  c[0x00] = 12;
  c[0xFF] = 8;
  c[0x20] = c[0x90] = c[0xCC] = c[0x01] = 4;
  return c;
}();

int commonness(std::uint8_t b) {
  return kCommonness[b];
}

// Reads a field at any alignment, in the same host byte order memcpy wrote it.
std::uint32_t get32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// shrink() sorts and hashMatches searches with this one order, so the two always agree.
bool hashLess(const HashEntry& a, const HashEntry& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  return a.digest < b.digest;
}

// The anchor of the part made of fragments [first, last): the fragment whose 4-byte windows
// of exact bytes cover the four places modulo 4 with the rarest bytes, or, when none does,
// the rarest window of all (probed at every position). Windows count from the fragment's
// first window and lie at most kMaxWindowOffset after it.
void chooseAnchor(const Signature& sig, std::size_t first, std::size_t last, PatternUnit& u) {
  // Lower scores win. A place modulo 4 with no window keeps kNone, so when the four scores are
  // added, any missing place pushes the sum to kNone or more.
  constexpr int kNone = 1 << 20;  // above any window's score
  int bestWide = kNone;
  int bestNarrow = kNone;
  for (std::size_t f = first; f < last; ++f) {
    const std::vector<Slot>& slots = sig.fragments[f].slots;
    std::array<int, kWideStride> score{kNone, kNone, kNone, kNone};
    std::array<std::uint8_t, kWideStride> at{};
    std::size_t base = 0;
    bool based = false;
    int sum = 0;
    std::size_t run = 0;  // exact slots ending at i
    for (std::size_t i = 0; i < slots.size(); ++i) {
      // A window is scored only once the run of exact slots ending at i reaches kAnchorBytes, so
      // all four of its slots are exact; sum holds the commonness of the last four values.
      run = slots[i].exact() ? run + 1 : 0;
      sum += commonness(slots[i].value);
      if (i >= kAnchorBytes) sum -= commonness(slots[i - kAnchorBytes].value);
      if (run < kAnchorBytes) continue;
      // j is where the window ending at i starts. base is the first such start, and windows more
      // than kMaxWindowOffset past it are skipped, so every offset fits in a byte.
      const std::size_t j = i + 1 - kAnchorBytes;
      if (!based) {
        base = j;
        based = true;
      }
      if (j - base > kMaxWindowOffset) break;
      int total = sum;
      if (slots[j].value == slots[j + 1].value && slots[j].value == slots[j + 2].value) {
        total += 6;  // runs of one byte fill padding everywhere
      }
      // Keeps the best window for each place j takes modulo 4 within the fragment. A fragment of 7
      // exact bytes has windows at 0, 1, 2 and 3, covering all four places; one of 6 exact bytes
      // has windows only at 0, 1 and 2.
      const std::size_t r = j % kWideStride;
      if (total < score[r]) {
        score[r] = total;
        at[r] = static_cast<std::uint8_t>(j - base);
      }
    }
    if (!based) continue;
    const int all = score[0] + score[1] + score[2] + score[3];  // kNone or more: a place lacks
    // A fragment that covers all four places beats any single window, and among such fragments the
    // lowest sum wins; this choice overwrites a single window picked earlier.
    if (all < kNone && all < bestWide) {
      bestWide = all;
      u.anchorFragment = static_cast<std::uint16_t>(f - first);
      u.anchorOffset = static_cast<std::uint32_t>(base);
      u.stride = kWideStride;
      u.windows = at;
    }
    if (bestWide < kNone) continue;  // a part probed every 4th position needs no other
    // Otherwise the rarest single window seen so far is kept in windows[0]. If no fragment has
    // four exact bytes in a row, u keeps its defaults.
    for (std::size_t r = 0; r < kWideStride; ++r) {
      if (score[r] < bestNarrow) {
        bestNarrow = score[r];
        u.anchorFragment = static_cast<std::uint16_t>(f - first);
        u.anchorOffset = static_cast<std::uint32_t>(base);
        u.stride = 1;
        u.windows = {at[r], 0, 0, 0};
      }
    }
  }
}

}  // namespace

void SignatureTable::addEntry(std::string_view name, const Position& position,
                              std::uint16_t parts) {
  Entry e;
  e.offset = position.offset;
  e.shift = position.shift;
  e.nameAt = static_cast<std::uint32_t>(names_.size());
  // A name longer than 0xFFFF characters is cut to fit nameLength, and only the kept characters
  // enter the pool.
  e.nameLength = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), 0xFFFF));
  e.where = position.where;
  e.parts = parts;
  name = name.substr(0, e.nameLength);
  names_.append(name);
  entries_.push_back(e);
}

void SignatureTable::add(const Signature& sig) {
  // This is the index the next entry will take; addUnit also reads entries_.size(), so addEntry
  // must run after the units are built.
  const auto index = static_cast<std::uint32_t>(entries_.size());
  std::uint16_t part = 0;
  std::size_t first = 0;
  // Each open gap closes the part before it: fragments A, B (open gap), C give parts [A] and [B,
  // C], numbered 0 and 1, and the entry records 2 parts.
  for (std::size_t f = 1; f <= sig.fragments.size(); ++f) {
    if (f == sig.fragments.size() || sig.fragments[f].openGap) {
      addUnit(sig, first, f, part++);
      first = f;
    }
  }
  addEntry(sig.name, sig.position, part);
  if (!sig.recipe.empty()) recipes_.emplace_back(index, sig.recipe);
}

void SignatureTable::addUnit(const Signature& sig, std::size_t first, std::size_t last,
                             std::uint16_t part) {
  PatternUnit u;
  u.signature = static_cast<std::uint32_t>(entries_.size());
  u.pool = static_cast<std::uint32_t>(pool_.size());
  u.fragments = static_cast<std::uint16_t>(last - first);
  u.part = part;
  // Only parts after the first carry a distance from the previous part; in the pool, each part's
  // first fragment stores its gaps as 0.
  u.gapMin = part ? sig.fragments[first].gapMin : 0;

  chooseAnchor(sig, first, last, u);
  // Each gap is taken at its maximum. With fragments of 5 and 10 slots, a gap of 2 to 6 between
  // them, and the anchor at offset 3 of the second, before is 3 + 5 + 6 = 14 and after is 10 - 3 =
  // 7.
  std::size_t before = u.anchorOffset;
  for (std::size_t f = first; f < first + u.anchorFragment; ++f) {
    before += sig.fragments[f].slots.size() + sig.fragments[f + 1].gapMax;
  }
  std::size_t after = sig.fragments[first + u.anchorFragment].slots.size() - u.anchorOffset;
  for (std::size_t f = first + u.anchorFragment + 1; f < last; ++f) {
    after += sig.fragments[f].gapMax + sig.fragments[f].slots.size();
  }
  u.maxBefore = static_cast<std::uint32_t>(before);
  u.maxAfter = static_cast<std::uint32_t>(after);

  for (std::size_t f = first; f < last; ++f) {
    const Fragment& fr = sig.fragments[f];
    const std::size_t n = fr.slots.size();
    std::uint16_t setCount = 0;
    bool exact = true;
    for (const Slot& s : fr.slots) {
      setCount = static_cast<std::uint16_t>(setCount + (s.set >= 0));
      // Here exact only means no slot has a partial mask; slots with a set still count, since
      // their bytes are checked through the set pairs.
      exact = exact && s.mask == 0xFF;
    }
    // The fragment's record: gaps, length, set count and whether masks follow (16 bytes),
    // the values, the masks if any, and a (slot, set index) pair for every slot with a set.
    const std::size_t at = pool_.size();
    // out is taken after the resize because a resize may move the pool; units keep pool offsets,
    // not pointers.
    pool_.resize(at + 16 + (exact ? n : 2 * n) + 8 * std::size_t{setCount});
    std::uint8_t* out = pool_.data() + at;
    const std::uint32_t header[3] = {f == first ? 0 : fr.gapMin, f == first ? 0 : fr.gapMax,
                                     static_cast<std::uint32_t>(n)};
    const std::uint16_t flags[2] = {setCount, static_cast<std::uint16_t>(exact ? 0 : 1)};
    std::memcpy(out, header, sizeof header);
    std::memcpy(out + 12, flags, sizeof flags);
    out += 16;
    for (std::size_t i = 0; i < n; ++i) out[i] = fr.slots[i].value;
    out += n;
    if (!exact) {
      for (std::size_t i = 0; i < n; ++i) out[i] = fr.slots[i].mask;
      out += n;
    }
    for (std::size_t i = 0; setCount > 0 && i < n; ++i) {
      if (fr.slots[i].set < 0) continue;
      const std::uint32_t pair[2] = {static_cast<std::uint32_t>(i),
                                     static_cast<std::uint32_t>(sets_.size())};
      std::memcpy(out, pair, sizeof pair);
      out += sizeof pair;
      // Each slot with a set gets its own copy in the table's sets_, and its pair holds that
      // copy's index, not the signature's own set index.
      sets_.push_back(sig.sets[static_cast<std::size_t>(fr.slots[i].set)]);
    }
  }
  units_.push_back(u);
}

void SignatureTable::add(const HashSignature& sig) {
  HashEntry h;
  h.digest = sig.digest;
  h.size = sig.size;
  h.anySize = sig.anySize;
  h.kind = sig.kind;
  h.signature = static_cast<std::uint32_t>(entries_.size());
  hashes_.push_back(h);
  const auto k = static_cast<std::size_t>(sig.kind);
  // A digest for any size makes its kind needed for every file; otherwise only its size is
  // recorded.
  if (sig.anySize) {
    anySizeHash_[k] = true;
  } else {
    hashSizes_[k].push_back(sig.size);
  }
  addEntry(sig.name, Position{}, 0);
}

void SignatureTable::shrink() {
  // The large pools keep their spare capacity: pages never written take no memory, and a
  // copy to an exact size would write every byte again.
  sets_.shrink_to_fit();
  // hashMatches' lower_bound and hashKindsFor's binary_search rely on this sorting, so every add
  // must come before shrink().
  std::sort(hashes_.begin(), hashes_.end(), hashLess);
  hashes_.shrink_to_fit();
  for (auto& sizes : hashSizes_) {
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    sizes.shrink_to_fit();
  }
}

std::string_view SignatureTable::name(std::size_t signature) const {
  const Entry& e = entries_[signature];
  return std::string_view(names_).substr(e.nameAt, e.nameLength);
}

const std::vector<RecipeStep>& SignatureTable::recipe(std::size_t signature) const {
  static const std::vector<RecipeStep> kNone;
  for (const auto& [index, steps] : recipes_) {
    if (index == signature) return steps;
  }
  return kNone;
}

// Walks the records in the layout addUnit wrote; masks stays null when the record's flag says no
// masks follow.
void SignatureTable::fragments(const PatternUnit& unit, std::vector<FragmentView>& out) const {
  out.clear();
  const std::uint8_t* p = pool_.data() + unit.pool;
  for (std::uint16_t f = 0; f < unit.fragments; ++f) {
    FragmentView v;
    v.gapMin = get32(p);
    v.gapMax = get32(p + 4);
    v.length = get32(p + 8);
    std::uint16_t setCount, masked;
    std::memcpy(&setCount, p + 12, 2);
    std::memcpy(&masked, p + 14, 2);
    v.setCount = setCount;
    p += 16;
    v.values = p;
    p += v.length;
    if (masked) {
      v.masks = p;
      p += v.length;
    }
    v.setSlots = p;
    p += 8 * std::size_t{v.setCount};
    out.push_back(v);
  }
}

unsigned SignatureTable::hashKindsFor(std::uint64_t fileSize) const {
  unsigned kinds = 0;
  for (std::size_t k = 0; k < kHashKinds; ++k) {
    // Bit k is set when kind k has a digest for any size, or one for exactly fileSize; digests of
    // other kinds need not be computed for this file.
    if (anySizeHash_[k] ||
        std::binary_search(hashSizes_[k].begin(), hashSizes_[k].end(), fileSize)) {
      kinds |= 1u << k;
    }
  }
  return kinds;
}

void SignatureTable::hashMatches(HashKind kind, const std::array<std::uint8_t, 32>& digest,
                                 std::uint64_t fileSize, std::vector<std::uint32_t>& out) const {
  HashEntry key;
  key.kind = kind;
  key.digest = digest;
  // Starts at the first entry with this kind and digest; several signatures may share a digest,
  // and each one whose size fits is reported.
  for (auto it = std::lower_bound(hashes_.begin(), hashes_.end(), key, hashLess);
       it != hashes_.end() && it->kind == kind && it->digest == digest; ++it) {
    if (it->anySize || it->size == fileSize) out.push_back(it->signature);
  }
}

}  // namespace qz::tools::qzscan
