#pragma once
#include "core/shell.hpp"

namespace qz {

void copySignatureFile(Shell& sh);

}  // namespace qz
