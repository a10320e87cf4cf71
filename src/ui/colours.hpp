#pragma once
// Colour roles for the video mode and the element colours derived from them.

#include "core/shell.hpp"

namespace qz {

ColorRoles colorRolesFor(int videoMode);
ScreenColours deriveElementColours(const ColorRoles& roles);

}  // namespace qz
