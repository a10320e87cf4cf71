// The reference record built into the program, and Z, which fills it in at start-up.
// The record lives in a reserved block of the program's read-only data. The build stamps
// the values of the finished executable into that block after linking (see
// reference_record.md); until then the block holds only its marker and the record is zero.

#include "selfcheck/program_image.hpp"
#include "selfcheck/self_check.hpp"

namespace qz {

namespace {

// volatile: the values are read from the file's bytes at run time, never folded in by the
// compiler; used: the block stays in the executable even though nothing names it by symbol.
alignas(16) [[gnu::used]] volatile const std::uint8_t kReferenceBlock[selfref::kBlockSize] = {
    'Q', 'Z', 0xE0, 'S', 'E', 'L', 'F', '-', 'R', 'E', 'F', 0xB0, 'B', 'L', 'K', 0x01};

}  // namespace

std::array<std::uint8_t, 64> builtInReferenceBlock() {
  static_assert(selfref::kBlockSize == 64);
  std::array<std::uint8_t, 64> copy{};
  for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = kReferenceBlock[i];
  return copy;
}

void Z(Shell& sh) {
  auto& s = sh.self;
  s.referencePlacement.reset();
  if (s.injectedReference) {
    s.selfReference = *s.injectedReference;
    s.referencePlacement = s.injectedPlacement;
    return;
  }
  const auto block = builtInReferenceBlock();
  const selfref::BlockRecord record = selfref::decodeBlock(block.data());
  s.selfReference = record.words;
  if (record.format == selfref::kFormatPlacement) s.referencePlacement = record.placement;
}

}  // namespace qz
