#pragma once
// What every parsed body signature promises, whichever file format it came from, and what
// the compact signature table must keep of it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.hpp"
#include "tools/qzscan/scan_signature.hpp"
#include "tools/qzscan/signature_table.hpp"

namespace qz::fuzz {

using tools::qzscan::ByteSet;
using tools::qzscan::Fragment;
using tools::qzscan::FragmentView;
using tools::qzscan::PatternUnit;
using tools::qzscan::Signature;
using tools::qzscan::SignatureTable;
using tools::qzscan::Slot;

// The fragment ranges [first, last) of a pattern's parts (split at open gaps).
inline std::vector<std::pair<std::size_t, std::size_t>> partsOf(const Signature& sig) {
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  std::size_t first = 0;
  for (std::size_t f = 1; f <= sig.fragments.size(); ++f) {
    if (f == sig.fragments.size() || sig.fragments[f].openGap) {
      parts.emplace_back(first, f);
      first = f;
    }
  }
  return parts;
}

// A named pattern that starts without a gap, whose sets exist and whose every part has a
// run of exact bytes for an anchor and stays within the span one match may cover.
inline void checkSignature(const Signature& sig) {
  check(!sig.name.empty(), "signature without a name");
  check(!sig.fragments.empty(), "signature without a pattern");
  const Fragment& head = sig.fragments[0];
  check(head.gapMin == 0 && head.gapMax == 0 && !head.openGap, "gap before the first fragment");
  for (const Fragment& f : sig.fragments) {
    check(f.openGap || f.gapMin <= f.gapMax, "gap range upside down");
    for (const Slot& s : f.slots)
      check(s.set < 0 || static_cast<std::size_t>(s.set) < sig.sets.size(), "slot of no set");
  }
  for (const auto& [first, last] : partsOf(sig)) {
    std::size_t run = 0, longest = 0, span = 0;
    for (std::size_t f = first; f < last; ++f) {
      if (f != first) span += sig.fragments[f].gapMax;
      span += sig.fragments[f].slots.size();
      for (const Slot& s : sig.fragments[f].slots) {
        run = s.exact() ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      run = 0;
    }
    check(longest >= tools::qzscan::kMinAnchor, "part without a run of exact bytes to anchor on");
    check(span <= tools::qzscan::kMaxSpan, "part reaches beyond the span");
  }
}

// The table's units of signature number `index` (added from sig) give back the pattern:
// the same fragments, gaps, bytes, masks and sets, an anchor of exact bytes inside its
// fragment, and a reach within the span. `unit` is the position of its first unit.
inline void checkUnits(const SignatureTable& table, std::size_t index, const Signature& sig,
                       std::size_t& unit) {
  const auto parts = partsOf(sig);
  check(table.parts(index) == parts.size(), "table lost parts of a pattern");
  std::vector<FragmentView> views;
  for (const auto& [first, last] : parts) {
    check(unit < table.units().size(), "table lost a part of a pattern");
    const PatternUnit& u = table.units()[unit++];
    check(u.signature == index, "part filed under another signature");
    table.fragments(u, views);
    check(views.size() == last - first, "part with other fragments in the table");
    for (std::size_t k = 0; k < views.size(); ++k) {
      const Fragment& fr = sig.fragments[first + k];
      const FragmentView& v = views[k];
      check(v.length == fr.slots.size(), "fragment of another length in the table");
      check(
          k == 0 ? v.gapMin == 0 && v.gapMax == 0 : v.gapMin == fr.gapMin && v.gapMax == fr.gapMax,
          "gap changed in the table");
      std::uint32_t sets = 0;
      for (std::size_t i = 0; i < fr.slots.size(); ++i) {
        const Slot& s = fr.slots[i];
        check(v.values[i] == s.value, "pattern byte changed in the table");
        check((v.masks ? v.masks[i] : 0xFF) == s.mask, "mask changed in the table");
        if (s.set < 0) continue;
        check(sets < v.setCount, "set slot lost in the table");
        std::uint32_t slot = 0, setIndex = 0;
        std::memcpy(&slot, v.setSlots + 8 * sets, 4);
        std::memcpy(&setIndex, v.setSlots + 8 * sets + 4, 4);
        ++sets;
        const ByteSet& want = sig.sets[static_cast<std::size_t>(s.set)];
        check(slot == i && std::equal(std::begin(want.bits), std::end(want.bits),
                                      std::begin(table.set(setIndex).bits)),
              "set changed in the table");
      }
      check(sets == v.setCount, "set slots added in the table");
    }
    check(u.anchorFragment < views.size(), "anchor outside its part");
    const FragmentView& av = views[u.anchorFragment];
    check(u.stride == 1 || u.stride == tools::qzscan::kWideStride, "anchor of an unknown stride");
    std::size_t reach = 0;  // the anchor's end from its start
    for (std::size_t w = 0; w < u.stride; ++w) {
      const std::size_t from = u.anchorOffset + u.windows[w];
      check(from + tools::qzscan::kAnchorBytes <= av.length, "anchor window beyond its fragment");
      // One window for each place modulo the stride: the w-th lies at place w.
      check(from % u.stride == w, "anchor windows do not cover every place modulo the stride");
      reach = std::max(reach, std::size_t{u.windows[w]} + tools::qzscan::kAnchorBytes);
      for (std::size_t i = 0; i < tools::qzscan::kAnchorBytes; ++i) {
        const std::size_t at = from + i;
        check(!av.masks || av.masks[at] == 0xFF, "anchor on a masked byte");
        for (std::uint32_t s = 0; s < av.setCount; ++s) {
          std::uint32_t slot = 0;
          std::memcpy(&slot, av.setSlots + 8 * s, 4);
          check(slot != at, "anchor on a byte of a set");
        }
      }
    }
    check(u.maxAfter >= reach, "reach after the anchor shorter than the anchor");
    check(std::size_t{u.maxBefore} + u.maxAfter <= tools::qzscan::kMaxSpan,
          "part reaches beyond the span in the table");
  }
}

}  // namespace qz::fuzz
