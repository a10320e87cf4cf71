#pragma once
// The one table from host errno values to DOS error codes.

#include <cstdint>

namespace qz::platform {

// ENOENT gives 2 (file not found); callers that know the parent folder is missing report 3.
std::uint16_t dosErrorFromErrno(int err);

}  // namespace qz::platform
