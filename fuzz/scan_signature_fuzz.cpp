// The scanner's definitions file (QZSCAN.DEF): any text gives signatures whose anchor is a
// run of exact bytes of the pattern, at least the shortest anchor long, and whose reach stays
// within the span one match may cover; every refused line is named by its number.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "tools/qzscan/scan_signature.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qz::fuzz::check;
  using namespace qz::tools::qzscan;
  if (size > 8192) return 0;
  const std::string_view text = qz::fuzz::textOf(data, size);
  std::vector<DefinitionError> errors;
  const std::vector<Signature> signatures = parseDefinitions(text, errors);

  const std::size_t lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (const DefinitionError& e : errors) {
    check(e.line >= 1 && e.line <= lines && !e.message.empty(), "error without a line or a reason");
  }
  for (const Signature& sig : signatures) {
    check(!sig.name.empty(), "signature without a name");
    check(!sig.fragments.empty() && sig.anchorFragment < sig.fragments.size(),
          "anchor outside the pattern");
    check(sig.fragments[0].gapMin == 0 && sig.fragments[0].gapMax == 0,
          "gap before the first fragment");
    for (const Fragment& f : sig.fragments) check(f.gapMin <= f.gapMax, "gap range upside down");
    const Fragment& af = sig.fragments[sig.anchorFragment];
    check(sig.anchor.size() >= kMinAnchor, "anchor shorter than the least");
    check(sig.anchorOffset + sig.anchor.size() <= af.slots.size(), "anchor beyond its fragment");
    for (std::size_t i = 0; i < sig.anchor.size(); ++i) {
      const Slot& slot = af.slots[sig.anchorOffset + i];
      check(!slot.any && static_cast<char>(slot.value) == sig.anchor[i],
            "anchor is not the pattern's bytes");
    }
    check(sig.maxBefore + sig.maxAfter <= kMaxSpan, "pattern reaches beyond the span");
    check(sig.maxAfter >= sig.anchor.size(), "reach after the anchor shorter than the anchor");
  }
  return 0;
}
