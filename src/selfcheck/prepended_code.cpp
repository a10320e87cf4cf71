// Moves the program's own content down over code that was put in front of it.

#include <vector>

#include "platform/heap.hpp"
#include "selfcheck/program_file.hpp"
#include "selfcheck/repair.hpp"
#include "selfcheck/self_check.hpp"

namespace qz {

bool removePrependedCode(Shell& sh, std::uint16_t programFile, std::uint16_t imageFile) {
  const auto& s = sh.self;
  // A file that shrank would need a negative shift: not restorable this way.
  if (s.currentSize < s.referenceSize) return false;
  platform::HeapBlock block(sh.pc.heap, selfcheck::kMoveBuffer);
  if (!block.ok()) return false;
  std::vector<std::uint8_t> buffer(selfcheck::kMoveBuffer);

  const std::uint32_t shift = s.currentSize - s.referenceSize;
  std::uint32_t position = 0;
  const bool ok = sh.pc.dos.seek(imageFile, 0, 0, position) == 0 &&
                  selfcheck::copyRange(sh, programFile, shift, s.currentSize, imageFile, buffer);
  sh.pc.runtime.ioResult();
  return ok;
}

}  // namespace qz
