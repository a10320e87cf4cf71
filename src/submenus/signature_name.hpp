#pragma once
#include "core/shell.hpp"

namespace qz {

void nameSignatureFile(Shell& sh);

}  // namespace qz
