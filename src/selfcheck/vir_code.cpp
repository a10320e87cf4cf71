// Saves the foreign code of an infected program file to \VIR-CODE for the scanner.

#include <vector>

#include "platform/heap.hpp"
#include "selfcheck/program_file.hpp"
#include "selfcheck/self_check.hpp"

namespace qz {

namespace {

constexpr std::size_t kHeapNeeded = 14000;
constexpr std::size_t kTransferBuffer = 12000;
constexpr const char* kVirCodePath = "\\VIR-CODE";

}  // namespace

void writeVirCode(Shell& sh, bool appendedCase) {
  auto& s = sh.self;
  auto& dos = sh.pc.dos;
  if (sh.pc.heap.largestFreeBlock() < kHeapNeeded) return;

  std::uint16_t virCode = 0;
  std::uint16_t program = 0;
  const bool virCodeOpen = dos.create(kVirCodePath, 0, virCode) == 0;
  const bool programOpen = dos.open(s.fileName, selfcheck::readOnlyMode(sh), program) == 0;
  {
    platform::HeapBlock block(sh.pc.heap, kTransferBuffer);
    std::vector<std::uint8_t> buffer(kTransferBuffer);
    if (virCodeOpen && programOpen && block.ok() && s.currentSize > s.referenceSize) {
      bool ok = true;
      std::uint32_t from = 0;
      if (appendedCase) {
        // The infected header first, then everything behind the genuine file's end.
        std::uint8_t header[selfref::kHeaderBytes];
        ok = selfcheck::readAt(sh, program, 0, header, selfref::kHeaderBytes) &&
             selfcheck::writeAll(sh, virCode, header, selfref::kHeaderBytes);
        from = s.referenceSize;
      }
      // All of the foreign code, in pieces of the buffer's size.
      const std::uint32_t count = s.currentSize - s.referenceSize;
      if (ok) selfcheck::copyRange(sh, program, from, from + count, virCode, buffer);
    }
  }
  if (virCodeOpen) dos.close(virCode);
  if (programOpen) dos.close(program);
  sh.pc.runtime.ioResult();
}

}  // namespace qz
