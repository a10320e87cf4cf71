#pragma once
// Carrying out a signature's removal recipe on a file's content.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qzscan/scan_signature.hpp"

namespace qz::tools::qzscan {

// The content after the recipe's steps, offsets counted from matchStart; nothing when a
// step reaches outside the content or would leave nothing of it.
std::optional<std::string> applyRecipe(const std::vector<RecipeStep>& recipe,
                                       std::string_view content, std::int64_t matchStart);

}  // namespace qz::tools::qzscan
