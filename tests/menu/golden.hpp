#pragma once
// Golden screens of the main screen, kept in tests/menu/golden (see support/golden_screen.hpp
// for the format and the update mode).

#include <string>

#include "support/golden_screen.hpp"

namespace qz::test {

// Compares the screen with tests/menu/golden/<name>.txt.
inline void expectGoldenScreen(TestMachine& tm, const std::string& name) {
  expectScreenMatchesFile(
      tm, std::filesystem::path(QZ_SOURCE_DIR) / "tests" / "menu" / "golden" / (name + ".txt"));
}

}  // namespace qz::test
