/*
 * Applies a removal recipe to a copy of the content, step by step. Each step's offset is counted
 * from matchStart but applied to the result of the steps before it.
 */
#include "tools/qzscan/scan_recipe.hpp"

namespace qz::tools::qzscan {

std::optional<std::string> applyRecipe(const std::vector<RecipeStep>& recipe,
                                       std::string_view content, std::int64_t matchStart) {
  if (recipe.empty()) return std::nullopt;
  std::string out(content);
  for (const RecipeStep& step : recipe) {
    const std::int64_t at = matchStart + step.offset;
    const auto size = static_cast<std::int64_t>(out.size());
    const auto length = static_cast<std::int64_t>(step.length);
    switch (step.kind) {
      case RecipeStep::Kind::Copy:
        // Copy moves length bytes from at over the content's first bytes. For example, a match at
        // 1000 with copy 27 3 puts bytes 1027 to 1029 at 0 to 2.
        if (at < 0 || at + length > size || length > size) return std::nullopt;
        out.replace(0, step.length, out.substr(static_cast<std::size_t>(at), step.length));
        break;
      case RecipeStep::Kind::Cut:
        if (at < 0 || at + length > size) return std::nullopt;
        out.erase(static_cast<std::size_t>(at), step.length);
        break;
      case RecipeStep::Kind::Truncate:
        if (at <= 0 || at > size) return std::nullopt;
        out.resize(static_cast<std::size_t>(at));
        break;
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace qz::tools::qzscan
