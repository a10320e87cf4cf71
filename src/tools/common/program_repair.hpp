#pragma once
// Undoing appended and prepended code with the recovery data of a program's record. A
// repair is accepted only when the result has the digest stored for the program, so a
// wrong guess can never be written back.

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/common/integrity_data.hpp"

namespace qz::tools {

enum class RepairKind {
  None,       // not restorable
  Unchanged,  // the content already has the stored digest
  Header,     // same size: the leading bytes were put back
  Appended,   // code after the program was cut off and the leading bytes put back
  Prepended,  // code in front of the program was taken away
};

struct RepairResult {
  RepairKind kind = RepairKind::None;
  std::string content;             // the repaired content (for a successful repair)
  std::uint32_t foreignBytes = 0;  // bytes of code taken away
  std::string reason;              // why not restorable
};

// Works out the repair of a program's current content from its record (nothing written).
RepairResult repairProgram(const ProgramRecord& record, std::string_view current);

// How a repair is described in reports ("appended code removed (1024 bytes)").
std::string describeRepair(const RepairResult& result);

}  // namespace qz::tools
