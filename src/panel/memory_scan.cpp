// Resident-virus scans: a five-byte pattern searched in the first 192 KiB of real-mode
// memory, with a busy mark in the top right corner and a key that cuts the search short.

#include "panel/memory_scan.hpp"

#include <string>

#include "ui/draw.hpp"
#include "ui/input.hpp"

namespace qz {

namespace {

constexpr std::uint32_t kBlockBytes = 0x10000;
constexpr int kBlocks = 3;
constexpr std::uint32_t kLastOffset = 0xFFF7;
constexpr std::size_t kComparedBytes = 5;

constexpr int kMarkColumn = 79;
constexpr int kMarkRow = 1;
constexpr char kBusyMark = '\x04';  // a diamond
constexpr std::uint8_t kBusyAttr = 0x4E;

bool matchesAt(const platform::Bios& bios, std::uint32_t linear, const VirusPattern& pattern) {
  if (bios.lowMemory(linear) != static_cast<std::uint8_t>(pattern[0] ^ kPatternMask)) return false;
  for (std::size_t i = 1; i < kComparedBytes; ++i) {
    if (bios.lowMemory(linear + static_cast<std::uint32_t>(i)) != pattern[i]) return false;
  }
  return true;
}

}  // namespace

bool scanLowMemory(Shell& sh, const VirusPattern& pattern) {
  const std::uint16_t saved = readCell(sh, kMarkRow, kMarkColumn);
  writeAtDirect(sh, kMarkColumn, kMarkRow, std::string(1, kBusyMark), kBusyAttr & 0x0F,
                kBusyAttr >> 4);

  bool found = false;
  for (int block = 0; block < kBlocks && !found; ++block) {
    // A waiting key ends the search; it is tested only between blocks.
    if (keyPending(sh)) break;
    const std::uint32_t base = static_cast<std::uint32_t>(block) * kBlockBytes;
    for (std::uint32_t offset = 0; offset <= kLastOffset; ++offset) {
      if (matchesAt(sh.pc.bios, base + offset, pattern)) {
        found = true;
        break;
      }
    }
  }

  const std::uint8_t attr = static_cast<std::uint8_t>(saved & 0xFF);
  writeAtDirect(sh, kMarkColumn, kMarkRow, std::string(1, static_cast<char>(saved >> 8)),
                attr & 0x0F, attr >> 4);
  flushInput(sh);
  return found;
}

bool dir2Resident(Shell& sh) {
  if (sh.st.dosVersion >= 500) return false;
  if (!scanLowMemory(sh, kDir2Pattern)) return false;
  sh.st.virusAlarm = true;
  return true;
}

bool virus1963Resident(Shell& sh) {
  if (!scanLowMemory(sh, kVirus1963Pattern)) return false;
  sh.st.virusAlarm = true;
  return true;
}

}  // namespace qz
