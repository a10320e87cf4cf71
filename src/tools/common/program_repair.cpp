#include "tools/common/program_repair.hpp"

#include <optional>

namespace qz::tools {

namespace {

std::uint16_t wordAt(std::string_view bytes, std::size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                    (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

// The program as it would be with the stored leading bytes put back over a slice of the
// current content.
std::string withLeadingBytes(const ProgramRecord& record, std::string_view slice) {
  std::string out(slice);
  const std::string_view lead = record.mz
                                    ? std::string_view(record.recovery).substr(0, kMzHeaderBytes)
                                    : std::string_view(record.recovery);
  for (std::size_t i = 0; i < lead.size() && i < out.size(); ++i) out[i] = lead[i];
  return out;
}

bool matches(const ProgramRecord& record, std::string_view candidate) {
  return candidate.size() == record.size && Sha256::of(candidate) == record.digest;
}

}  // namespace

RepairResult repairProgram(const ProgramRecord& record, std::string_view current) {
  RepairResult result;
  if (matches(record, current)) {
    result.kind = RepairKind::Unchanged;
    result.content = std::string(current);
    return result;
  }
  const std::size_t stored = record.size;
  if (current.size() < stored) {
    result.reason = "smaller than when secured";
    return result;
  }
  const std::size_t extra = current.size() - stored;

  // Where the genuine image starts tells which end the foreign code sits at: an MZ image
  // word found at its own place means code was appended, found further on by the grown
  // size means it was put in front. Both are tried; the digest decides.
  bool prependedFirst = false;
  if (record.mz && extra > 0) {
    const std::uint32_t imageOffset = imageWordOffset(record.recovery);
    const std::uint16_t imageWord = wordAt(record.recovery, kMzHeaderBytes);
    prependedFirst = wordAt(current, imageOffset) != imageWord &&
                     wordAt(current, extra + imageOffset) == imageWord;
  } else if (!record.mz && extra > 0) {
    const std::string_view lead(record.recovery);
    prependedFirst = current.substr(extra, lead.size()) == lead;
  }

  auto tryAppended = [&]() -> bool {
    std::string candidate = withLeadingBytes(record, current.substr(0, stored));
    if (!matches(record, candidate)) return false;
    result.kind = extra ? RepairKind::Appended : RepairKind::Header;
    result.content = std::move(candidate);
    result.foreignBytes = static_cast<std::uint32_t>(extra);
    return true;
  };
  auto tryPrepended = [&]() -> bool {
    if (!extra) return false;
    std::string candidate = withLeadingBytes(record, current.substr(extra, stored));
    if (!matches(record, candidate)) return false;
    result.kind = RepairKind::Prepended;
    result.content = std::move(candidate);
    result.foreignBytes = static_cast<std::uint32_t>(extra);
    return true;
  };
  const bool done =
      prependedFirst ? (tryPrepended() || tryAppended()) : (tryAppended() || tryPrepended());
  if (!done) result.reason = "no repair gives the stored digest";
  return result;
}

std::string describeRepair(const RepairResult& result) {
  switch (result.kind) {
    case RepairKind::Unchanged:
      return "unchanged";
    case RepairKind::Header:
      return "leading bytes put back";
    case RepairKind::Appended:
      return "appended code removed (" + std::to_string(result.foreignBytes) + " bytes)";
    case RepairKind::Prepended:
      return "prepended code removed (" + std::to_string(result.foreignBytes) + " bytes)";
    case RepairKind::None:
      break;
  }
  return "not restorable: " + result.reason;
}

}  // namespace qz::tools
