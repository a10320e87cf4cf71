#pragma once
// QZ.INI (the 16-byte threshold record) and QZB.INI (the integrity checker's options).

#include <string>

#include "core/shell.hpp"

namespace qz {

bool readThresholdRecord(Shell& sh);
void writeThresholdRecord(Shell& sh, std::uint8_t thresholdKb);
std::string readIntegrityIni(Shell& sh);
void writeIntegrityIni(Shell& sh, const std::string& signatureName);

}  // namespace qz
